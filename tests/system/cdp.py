"""A minimal DevTools-protocol client over a WebSocket (standard library only)."""
import base64
import json
import os
import socket
import struct
import urllib.parse
import urllib.request


class CdpError(Exception):
    pass


class WebSocket:
    def __init__(self, url, timeout=30):
        u = urllib.parse.urlparse(url)
        self.sock = socket.create_connection((u.hostname, u.port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        path = u.path + (('?' + u.query) if u.query else '')
        req = (f'GET {path} HTTP/1.1\r\nHost: {u.hostname}:{u.port}\r\nUpgrade: websocket\r\n'
               f'Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n')
        self.sock.sendall(req.encode())
        head = b''
        while b'\r\n\r\n' not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise CdpError('websocket handshake: connection closed')
            head += chunk
        head, self.buf = head.split(b'\r\n\r\n', 1)
        if b' 101 ' not in head.split(b'\r\n', 1)[0]:
            raise CdpError('websocket handshake refused: ' + head.decode(errors='replace'))

    def send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        n = len(data)
        if n < 126:
            header = struct.pack('!BB', 0x81, 0x80 | n)
        elif n < 65536:
            header = struct.pack('!BBH', 0x81, 0x80 | 126, n)
        else:
            header = struct.pack('!BBQ', 0x81, 0x80 | 127, n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data)) if n < 4096 else _mask(data, mask)
        self.sock.sendall(header + mask + masked)

    def _read(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(max(65536, n - len(self.buf)))
            if not chunk:
                raise CdpError('websocket closed')
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def recv(self):
        message = b''
        while True:
            b1, b2 = self._read(2)
            n = b2 & 0x7F
            if n == 126:
                n = struct.unpack('!H', self._read(2))[0]
            elif n == 127:
                n = struct.unpack('!Q', self._read(8))[0]
            payload = self._read(n)
            opcode = b1 & 0x0F
            if opcode == 8:
                raise CdpError('websocket closed by the peer')
            if opcode in (9, 10):  # ping/pong: ignore
                continue
            message += payload
            if b1 & 0x80:
                return message.decode()

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def _mask(data, mask):
    # Fast masking of long payloads through integer XOR.
    n = len(data)
    reps = (mask * (n // 4 + 1))[:n]
    return (int.from_bytes(data, 'big') ^ int.from_bytes(reps, 'big')).to_bytes(n, 'big')


class Cdp:
    """One page target: call protocol methods and evaluate page JavaScript."""

    def __init__(self, port, timeout=120):
        targets = json.load(urllib.request.urlopen(f'http://127.0.0.1:{port}/json', timeout=5))
        pages = [t for t in targets if t.get('type') == 'page']
        if not pages:
            raise CdpError('no page target')
        self.ws = WebSocket(pages[0]['webSocketDebuggerUrl'], timeout=timeout)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        mid = self.next_id
        self.ws.send(json.dumps({'id': mid, 'method': method, 'params': params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get('id') == mid:
                if 'error' in msg:
                    raise CdpError(f"{method}: {msg['error']}")
                return msg.get('result', {})
            self.events.append(msg)

    def evaluate(self, expression, await_promise=True):
        """The value of a JS expression (awaited if a promise). JS exceptions raise CdpError."""
        r = self.call('Runtime.evaluate', expression=expression, awaitPromise=await_promise,
                      returnByValue=True)
        if 'exceptionDetails' in r:
            d = r['exceptionDetails']
            exc = d.get('exception', {})
            raise CdpError(exc.get('description') or exc.get('value') or d.get('text'))
        return r['result'].get('value')

    def settle(self, expression):
        """Runs a promise-valued expression; returns ('ok', value) or ('rejected', reason)."""
        return tuple(self.evaluate(
            f'(async () => {{ try {{ return ["ok", await ({expression})]; }}'
            f' catch (e) {{ return ["rejected", e]; }} }})()'))

    def close(self):
        self.ws.close()
