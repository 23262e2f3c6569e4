"""What the page is kept to: a refused navigation changes nothing (calls still settle), the
view never leaves its page and nothing is installed outside it, the page reads no local file
and reaches nothing but its own scheme and the loopback endpoint's one port, parked results go to the
page's own origin only, and error texts repeat only a short prefix of a huge input."""
import http.server
import threading
import time
import unittest

from cdp import CdpError
from harness import Desktop, ProbeCase, free_port, wait_for

PAGE = 'quorvane://app/index.html'
# A call still running when a navigation is attempted: ProbeSleep(1000) answers 1000 after 1 s.
RUNNING_CALL = 'window.__call = App.ProbeSleep(1000).then((v) => ["ok", v], (e) => ["rejected", String(e)]); true'
# The call's outcome, or "stranded" when it has not settled 5 s later.
CALL_OUTCOME = ('Promise.race([window.__call, new Promise((r) => setTimeout(() => r(["stranded"]), 5000))])')


class RefusedNavigation(ProbeCase):
    def test_a_refused_navigation_leaves_running_calls_to_settle(self):
        targets = [
            ('web address', 'https://example.com/'),
            ('local file', 'file:///etc/passwd'),
            ('another host of the scheme', 'quorvane://other/index.html'),
            ('another file of the page', 'quorvane://app/assets/index.js'),
            ('a parked result address', 'quorvane://app/__bridge/x'),
        ]
        self.page.evaluate('window.__stay = 1; true')
        for label, target in targets:
            with self.subTest(label):
                self.page.evaluate(RUNNING_CALL)
                self.page.evaluate(f'location.href = {target!r}; true')
                self.assertEqual(self.page.evaluate(CALL_OUTCOME), ['ok', 1000])
                self.assertEqual(self.page.evaluate('location.href'), PAGE)
                self.assertEqual(self.page.evaluate('window.__stay'), 1, 'the page was replaced')

    def test_the_view_comes_back_from_about_blank_and_nothing_is_installed_there(self):
        self.page.evaluate('window.__stay = 1; true')
        self.page.evaluate('location.href = "about:blank"; true')
        seen = []

        def back_on_the_page():
            try:
                state = self.page.evaluate('[location.href, typeof window.App, typeof window.hostShell]')
            except CdpError:
                return False  # between two documents
            seen.append(tuple(state))
            return state[0] == PAGE and state[1] == 'object'
        wait_for(back_on_the_page, 20, 0.02, 'the view back on its page')
        self.assertIsNone(self.page.evaluate('window.__stay'), 'the page should have loaded anew')
        blank = [s for s in seen if s[0] != PAGE]
        self.assertEqual([s for s in blank if s[1] != 'undefined' or s[2] != 'undefined'], [],
                         'the bridge was installed in a document other than the page')
        wait_for(lambda: self.page.evaluate("document.readyState === 'complete'"), 20, 0.1, 'the page to load')
        self.assertEqual(self.page.settle('App.ProbeNumber(7)'), ('ok', 7))


class _Recorder(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.paths.append(self.path)
        self.send_response(200)
        self.send_header('Access-Control-Allow-Origin', '*')
        self.end_headers()
        self.wfile.write(b'reached')

    do_POST = do_GET

    def log_message(self, *args):
        pass


# Requests of every kind the page could make to an address outside its scheme; the server at
# PORT records any that reach it. It listens on 127.0.0.1 as the upload endpoint does, on
# another port: a printer queue or a development server on the same machine. "localhost"
# reaches it too, standing for any other host without sending anything off this machine.
OUTSIDE_REQUESTS = [
    ('image', 'new Image().src = "http://HOST/image"'),
    ('fetch', 'fetch("http://HOST/fetch", {mode: "no-cors"}).catch(() => {})'),
    ('XHR', '(() => { const x = new XMLHttpRequest(); x.open("GET", "http://HOST/xhr"); x.send(); })()'),
    ('beacon', 'navigator.sendBeacon("http://HOST/beacon", "x")'),
    ('WebSocket', 'new WebSocket("ws://HOST/socket")'),
    ('style sheet', 'document.head.appendChild(Object.assign(document.createElement("link"), '
                    '{rel: "stylesheet", href: "http://HOST/style"}))'),
    # Into a frame of its own, so the page itself stays where it is.
    ('form post', '(() => { const sink = Object.assign(document.createElement("iframe"), {name: "sink"});'
                  ' document.body.appendChild(sink);'
                  ' const form = Object.assign(document.createElement("form"),'
                  ' {method: "post", action: "http://HOST/form", target: "sink"});'
                  ' form.appendChild(Object.assign(document.createElement("input"), {name: "x", value: "1"}));'
                  ' document.body.appendChild(form); form.submit(); })()'),
]
OUTSIDE_HOSTS = ['localhost', '127.0.0.1']

# What an XHR for a local file gives the page: its status and whether any of the file came back.
READ_LOCAL_FILE = '''new Promise((resolve) => {
  const x = new XMLHttpRequest();
  try { x.open("GET", "file:///etc/passwd"); } catch (e) { resolve(["refused", false]); return; }
  x.onload = () => resolve([x.status, x.responseText.includes("root:")]);
  x.onerror = () => resolve(["refused", false]);
  x.send();
})'''


RECORD_VIOLATIONS = ('window.__violations = []; addEventListener("securitypolicyviolation", '
                     '(e) => window.__violations.push(e.violatedDirective + " " + e.blockedURI));')


class LockedDown(unittest.TestCase):
    """Both layers: the page's policy, and with the policy bypassed the host's own refusal."""

    def test_no_local_file_and_no_other_host_is_reached(self):
        server = http.server.ThreadingHTTPServer(('127.0.0.1', free_port()), _Recorder)
        server.paths = []
        port = server.server_address[1]
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            with Desktop() as desk:
                app = desk.start_program('quorvane_probe')
                page = app.page
                # Every document from here on records what its policy refused.
                page.call('Page.enable')
                page.call('Page.addScriptToEvaluateOnNewDocument', source=RECORD_VIOLATIONS)
                page.evaluate('window.__fresh = 1; location.reload(); true')
                wait_for(lambda: _loaded_anew(page), 20, 0.1, 'the page to load again')
                self.assertEqual(page.evaluate('window.__violations'), [],
                                 'the page itself needs something its policy refuses')
                self._check(page, port, server.paths, 'under the page\'s policy')
                refused = page.evaluate('window.__violations')
                for host in OUTSIDE_HOSTS:
                    self.assertTrue(any(f'{host}:{port}' in v for v in refused), (host, refused))
                # Without the policy (as if it were missing or got around), the host itself
                # must still refuse.
                page.call('Page.setBypassCSP', enabled=True)
                page.evaluate('window.__fresh = 1; location.reload(); true')
                wait_for(lambda: _loaded_anew(page), 20, 0.1, 'the page to load again')
                self._check(page, port, server.paths, 'with the policy bypassed')
        finally:
            server.shutdown()
            server.server_close()

    def _check(self, page, port, paths, layer):
        page.evaluate('window.__fresh = 1; true')
        for host in OUTSIDE_HOSTS:
            for label, request in OUTSIDE_REQUESTS:
                with self.subTest(layer=layer, request=label, host=host):
                    page.evaluate(request.replace('HOST', f'{host}:{port}') + '; true')
        with self.subTest(layer=layer, request='local file'):
            self.assertEqual(page.evaluate(READ_LOCAL_FILE), ['refused', False])
        time.sleep(1.5)
        with self.subTest(layer=layer, request='all'):
            self.assertEqual(paths, [], 'requests that left the page')
        # The loopback endpoint itself stays open to the page.
        with self.subTest(layer=layer, request='upload endpoint'):
            self.assertEqual(page.settle('App.ProbeByteLength(new Uint8Array(300000))'), ('ok', 300000))


def _loaded_anew(page):
    try:
        return page.evaluate("window.__fresh === undefined && document.readyState === 'complete' && "
                             "typeof window.App === 'object'")
    except CdpError:
        return False


# Catches the token of the next parked result before the bootstrap fetches it, and keeps the
# bootstrap from fetching it (its request goes to an address that is never served).
CATCH_TOKEN = '''(() => {
  const open = XMLHttpRequest.prototype.open;
  window.__tokens = [];
  XMLHttpRequest.prototype.open = function (method, url, ...rest) {
    const m = /__bridge\\/(.+)$/.exec(String(url));
    if (m && window.__tokens.length === 0) {
      window.__tokens.push(m[1]);
      XMLHttpRequest.prototype.open = open;
      return open.call(this, method, "quorvane://app/caught", ...rest);
    }
    return open.call(this, method, url, ...rest);
  };
  App.ProbeText(200000).catch(() => {});
  return true;
})()'''

# An XHR for the parked result: its status and the length of what came back.
FETCH_PARKED = '''new Promise((resolve) => {
  const x = new XMLHttpRequest();
  x.open("GET", "quorvane://app/__bridge/TOKEN");
  x.onload = () => resolve([x.status, x.responseText.length]);
  x.onerror = () => resolve(["refused", 0]);
  x.send();
})'''


class ParkedResults(ProbeCase):
    def test_only_the_page_itself_gets_a_parked_result(self):
        page = self.page
        page.evaluate('''(() => {
            const frame = document.createElement("iframe");
            frame.sandbox = "allow-scripts";
            frame.srcdoc = "<p>other origin</p>";
            document.body.appendChild(frame);
            return new Promise((r) => frame.addEventListener("load", () => r(true)));
        })()''')
        tree = page.call('Page.getFrameTree')['frameTree']
        children = tree.get('childFrames', [])
        self.assertEqual(len(children), 1, 'the sandboxed frame')
        world = page.call('Page.createIsolatedWorld', frameId=children[0]['frame']['id'], worldName='other')
        self.assertEqual(page.call('Runtime.evaluate', expression='origin', contextId=world['executionContextId'],
                                   returnByValue=True)['result']['value'], 'null')

        page.evaluate(CATCH_TOKEN)
        token = wait_for(lambda: (page.evaluate('window.__tokens') or [None])[0], 10, 0.05, 'a parked result')
        fetch = FETCH_PARKED.replace('TOKEN', token)
        in_frame = page.call('Runtime.evaluate', expression=fetch, contextId=world['executionContextId'],
                             awaitPromise=True, returnByValue=True)['result']['value']
        self.assertNotEqual(in_frame[0], 200, 'the sandboxed frame was served the result')
        self.assertEqual(in_frame[1], 0)
        # Still there for the page, whole.
        self.assertEqual(page.evaluate(fetch), [200, 200000])


class LongInput(ProbeCase):
    def test_a_huge_input_comes_back_as_a_short_error(self):
        forty = 'Q' * 40
        rows = [
            ('10 MB key', '"Ctrl+" + "Q".repeat(10 * 1024 * 1024)', f'unsupported key: {forty}…'),
            ('10 MB modifier', '"q".repeat(10 * 1024 * 1024) + "+S"', f'unknown modifier: {forty}…'),
        ]
        for label, text, error in rows:
            with self.subTest(label):
                outcome, value = self.page.settle(f'App.SetCaptureHotkey({text})')
                self.assertEqual(outcome, 'rejected')
                self.assertEqual(value, error)


if __name__ == '__main__':
    unittest.main()
