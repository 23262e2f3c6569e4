"""Large call arguments sent out of band, in the real program: pixels from the page encoded by
the host (EncodePicture with a typed array) sent over a WebSocket, and the loopback endpoint
refusing anything that does not come from the page with a slot it was granted."""
import base64
import hashlib
import os
import socket
import subprocess
import unittest

from harness import ProbeCase

# Deterministic RGBA pixels with every alpha level; the same formula in Python and the page.
PIXELS_JS = '''(w, h) => {
  const px = new Uint8Array(w * h * 4);
  for (let i = 0; i < px.length; i++) px[i] = (i * 37 + (i >> 8)) & 255;
  return px;
}'''


def pixels(w, h):
    return bytes(((i * 37 + (i >> 8)) & 255) for i in range(w * h * 4))


def decode_rgba(data, fmt):
    """The file's pixels as raw RGBA bytes (ImageMagick), and its width and height."""
    size = subprocess.run(['identify', '-format', '%w %h', f'{fmt}:-'], input=data, capture_output=True,
                          check=True).stdout.split()
    raw = subprocess.run(['convert', f'{fmt}:-', '-depth', '8', 'rgba:-'], input=data, capture_output=True,
                         check=True).stdout
    return raw, int(size[0]), int(size[1])


def listening_ports(pid):
    """(address, port) of every TCP socket the process listens on."""
    inodes = set()
    for fd in os.listdir(f'/proc/{pid}/fd'):
        try:
            link = os.readlink(f'/proc/{pid}/fd/{fd}')
        except OSError:
            continue
        if link.startswith('socket:['):
            inodes.add(link[8:-1])
    out = set()
    for table in ('/proc/net/tcp', '/proc/net/tcp6'):
        with open(table) as f:
            for line in f.readlines()[1:]:
                cols = line.split()
                if cols[3] == '0A' and cols[9] in inodes:  # LISTEN
                    addr, port = cols[1].split(':')
                    out.add((addr, int(port, 16)))
    return out


class EncodeFromPage(ProbeCase):
    def test_png_of_page_pixels_decodes_to_exactly_them(self):
        # The pixels leave the page over one WebSocket, never through fetch.
        w, h = 97, 61
        out = self.page.evaluate(f'''(async () => {{
          const realFetch = window.fetch, RealSocket = window.WebSocket;
          const used = {{fetch: 0, websocket: 0}};
          window.fetch = (...a) => {{ used.fetch++; return realFetch(...a); }};
          window.WebSocket = function (...a) {{ used.websocket++; return new RealSocket(...a); }};
          try {{
            const png = await App.EncodePicture(({PIXELS_JS})({w}, {h}), {w}, {h}, "image/png", 1);
            return {{png, used}};
          }} finally {{
            window.fetch = realFetch; window.WebSocket = RealSocket;
          }}
        }})()''')
        self.assertEqual(out['used'], {'fetch': 0, 'websocket': 1})
        raw, dw, dh = decode_rgba(base64.b64decode(out['png'], validate=True), 'png')
        self.assertEqual((dw, dh), (w, h))
        self.assertEqual(raw, pixels(w, h), 'every pixel, alpha included')

    def test_a_canvas_screenshot_round_trips_and_lossy_formats_decode(self):
        # A full-HD canvas with content, read back as ImageData (Uint8ClampedArray), as the
        # page's save path does; its digest is compared with the decoded file's.
        out = self.page.evaluate('''(async () => {
          const c = document.createElement('canvas'); c.width = 1920; c.height = 1080;
          const g = c.getContext('2d');
          g.fillStyle = '#20242a'; g.fillRect(0, 0, 1920, 1080);
          g.fillStyle = '#f0f1f3'; g.fillRect(0, 40, 380, 1040);
          g.fillStyle = '#3b82f6'; g.fillRect(500, 200, 600, 300);
          g.fillStyle = '#111'; g.font = '16px sans-serif';
          for (let y = 80; y < 1000; y += 22) g.fillText('Quorvane screenshot line ' + y, 420, y);
          const data = g.getImageData(0, 0, 1920, 1080).data;
          const digest = await crypto.subtle.digest('SHA-256', data);
          const png = await App.EncodePicture(data, 1920, 1080, 'image/png', 1);
          const jpeg = await App.EncodePicture(data, 1920, 1080, 'image/jpeg', 0.9);
          const hex = [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
          return {png, jpeg, hex};
        })()''')
        raw, w, h = decode_rgba(base64.b64decode(out['png'], validate=True), 'png')
        self.assertEqual((w, h), (1920, 1080))
        self.assertEqual(hashlib.sha256(raw).hexdigest(), out['hex'])
        _, w, h = decode_rgba(base64.b64decode(out['jpeg'], validate=True), 'jpeg')
        self.assertEqual((w, h), (1920, 1080))

    def test_errors_reach_the_page_as_text(self):
        rows = [
            ('size mismatch', 'App.EncodePicture(new Uint8Array(8), 3, 1, "image/png", 1)',
             'encode picture failed: pixel data is 8 bytes, a 3x1 picture needs 12'),
            ('unknown format', 'App.EncodePicture(new Uint8Array(4), 1, 1, "image/gif", 1)',
             'encode picture failed: unsupported format: image/gif'),
            ('pixels as text', 'App.EncodePicture("AAAA", 1, 1, "image/png", 1)',
             'bad arguments for EncodePicture: argument 1 must be binary data, got text'),
        ]
        for label, call, text in rows:
            with self.subTest(label):
                self.assertEqual(self.page.settle(call), ('rejected', text))

    def test_a_message_the_endpoint_refuses_rejects_the_call(self):
        # The page's socket is made to send one byte more, or one less, than its slot was
        # granted for; the endpoint closes with its code and the call is rejected with it.
        rows = [('one byte too many', 1, 1009), ('one byte short', -1, 1008)]
        for label, delta, code in rows:
            with self.subTest(label):
                got = self.page.settle(f'''(async () => {{
                  const Real = window.WebSocket;
                  window.WebSocket = function (url) {{
                    window.WebSocket = Real;
                    const s = new Real(url);
                    const send = s.send.bind(s);
                    s.send = (bytes) => send(new Uint8Array(bytes.byteLength + ({delta})));
                    return s;
                  }};
                  return App.ProbeByteLength(new Uint8Array(1000));
                }})()''')
                self.assertEqual(got, ('rejected', f'bridge: the argument was refused (WebSocket close {code})'))
        self.assertEqual(self.page.settle('App.ProbeByteLength(new Uint8Array(1000))'), ('ok', 1000))

    def test_texts_sent_out_of_band_arrive_intact(self):
        # Texts stay on the channel by default (it is quicker here); from a threshold on they
        # go out of band. Characters beyond ASCII and the BMP must survive either way.
        got = self.page.evaluate('''(async () => {
          const Real = window.WebSocket;
          let sent = 0;
          window.WebSocket = function (...a) { sent++; return new Real(...a); };
          const s = 'é'.repeat(300000) + '📷' + 'x'.repeat(1000);
          let hash = 0;
          for (let i = 0; i < s.length; i++) hash = (hash * 31 + s.charCodeAt(i)) % 1000000007;
          const out = [];
          for (const min of [2 ** 53, 1000]) {
            await App.ProbeSetTextUploadMin(min);
            sent = 0;
            const r = await App.ProbeMeasure(s);
            out.push([r.size === s.length, r.name === 'measure:' + hash, sent]);
          }
          window.WebSocket = Real;
          await App.ProbeSetTextUploadMin(2 ** 53);
          return out;
        })()''')
        self.assertEqual(got, [[True, True, 0], [True, True, 1]])


class OutsideRequests(ProbeCase):
    def open_websocket(self, port, path, origin='quorvane://app', wait_close=True):
        """The HTTP status answering a WebSocket opening (101 when it opens) and, when it opened
        and wait_close, the code of the close frame the endpoint then sent (None: none)."""
        with socket.create_connection(('127.0.0.1', port), timeout=10) as s:
            s.sendall((f'GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: Upgrade\r\n'
                       f'Upgrade: websocket\r\nOrigin: {origin}\r\nSec-WebSocket-Version: 13\r\n'
                       'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n').encode())
            answer = b''
            while b'\r\n\r\n' not in answer:
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
            status = int(answer.split(b' ')[1])
            if status != 101 or not wait_close:
                return status, None
            rest = answer.split(b'\r\n\r\n', 1)[1]
            while True:
                chunk = s.recv(4096)
                if not chunk:
                    break
                rest += chunk
        # The endpoint's frames are unmasked and short; a close frame carries its code first.
        while len(rest) >= 2:
            opcode, length = rest[0] & 0x0f, rest[1] & 0x7f
            if opcode == 0x8 and length >= 2:
                return status, int.from_bytes(rest[2:4], 'big')
            rest = rest[2 + length:]
        return status, None

    def test_only_the_page_with_a_granted_slot_gets_through(self):
        pid = self.app.proc.pid
        # The endpoint listens from the moment the page is served (its policy names the port).
        debug = {self.app.port}
        before = listening_ports(pid)
        # The page's send is intercepted once so the test learns a real slot's address
        # without using it; the call then fails and the slot stays unused.
        address = self.page.evaluate('''(async () => {
          const Real = window.WebSocket;
          let seen = null;
          window.WebSocket = function (url) { seen = url; window.WebSocket = Real; throw new TypeError('held'); };
          const r = await App.EncodePicture(new Uint8Array(4), 1, 1, 'image/png', 1).catch((e) => e);
          return [seen, r];
        })()''')
        url, rejection = address
        self.assertEqual(rejection, 'bridge: the argument could not be sent: TypeError: held')
        self.assertTrue(url.startswith('ws://127.0.0.1:'), url)
        port = int(url.split(':')[2].split('/')[0])
        path = '/' + url.split('/', 3)[3]

        listening = listening_ports(pid)
        self.assertEqual(before, listening, 'a grant opens no port of its own')
        self.assertIn(('0100007F', port), listening, 'the endpoint listens on 127.0.0.1')
        self.assertEqual({p for _, p in listening} - debug, {port}, 'on that one address only')
        policy = self.page.evaluate('document.querySelector(\'meta[http-equiv="Content-Security-Policy"]\').content')
        self.assertIn(f"connect-src 'self' ws://127.0.0.1:{port};", policy)

        prefix = path.rsplit('/', 1)[0] + '/'
        rows = [
            ('no token', prefix, 'quorvane://app', (101, 1008)),
            ('made-up token', prefix + '0' * 32, 'quorvane://app', (101, 1008)),
            ('other path', '/', 'quorvane://app', (101, 1008)),
            # Refused on its origin before the token was read: the token is still good...
            ('another site with the real token', path, 'https://example.com', (403, None)),
        ]
        for label, p, origin, answer in rows:
            with self.subTest(label):
                self.assertEqual(self.open_websocket(port, p, origin=origin), answer)
        # ...until a connection from the page's origin presents it, which uses it up even
        # when no message follows.
        self.assertEqual(self.open_websocket(port, path, wait_close=False), (101, None))
        self.assertEqual(self.open_websocket(port, path), (101, 1008))
        # The page still sends arguments through fresh slots.
        self.assertEqual(self.page.settle('App.EncodePicture(new Uint8Array(4), 1, 1, "image/jpeg", 1).then((s) => s.length > 0)'),
                         ('ok', True))


if __name__ == '__main__':
    unittest.main()
