"""What the web view lets the page (and the user) do: only its own page, no browser keys,
web addresses only to the browser, window dragging from the page's drag areas."""
import time
import unittest

from harness import Desktop, wait_for

PAGE = 'quorvane://app/index.html'


class OwnPageOnly(unittest.TestCase):
    def test_navigation_elsewhere_and_new_windows_are_refused(self):
        with Desktop() as desk:
            app = desk.start_program()
            page = app.page
            page.evaluate('window.__stay = 1; true')
            for target in ('https://example.com/', 'file:///etc/passwd', 'data:text/html,<p>x</p>'):
                with self.subTest(target):
                    page.evaluate(f'location.href = {target!r}; true')
                    time.sleep(0.5)
                    self.assertEqual(page.evaluate('location.href'), PAGE)
                    self.assertEqual(page.evaluate('window.__stay'), 1, 'the page was not replaced')
            self.assertIsNone(page.evaluate('window.open("https://example.com/")'))
            self.assertEqual(page.evaluate('typeof App.CanCloseWindow'), 'function')

    def test_open_url_passes_only_web_addresses_to_the_system(self):
        with Desktop() as desk:
            opened = f'{desk.tmp}/opened.txt'
            desk.fake_command('xdg-open', f'echo "$1" >> {opened}\n')
            app = desk.start_program()
            for url in ('file:///etc/passwd', 'javascript:alert(1)', 'quorvane://app/index.html',
                        'https://example.com/download?v=1.0.2', 'mailto:someone@example.com',
                        'http://example.org/'):
                app.page.evaluate(f'hostShell.openURL({url!r}); true')
            wait_for(lambda: _lines(opened) == ['https://example.com/download?v=1.0.2', 'http://example.org/'],
                     10, what='the web addresses handed to the browser')
            time.sleep(0.5)
            self.assertEqual(_lines(opened), ['https://example.com/download?v=1.0.2', 'http://example.org/'])


class BrowserKeys(unittest.TestCase):
    def test_reload_and_zoom_keys_do_nothing(self):
        with Desktop() as desk:
            app = desk.start_program()
            page = app.page
            wid = app.window()
            wait_for(app.viewable, 20, what='the window on screen')
            page.evaluate('window.__stay = 1; window.__keys = []; '
                          'addEventListener("keydown", (e) => __keys.push(e.key), true); true')
            ratio = page.evaluate('devicePixelRatio')
            desk.xdotool('windowactivate', '--sync', wid)
            g = desk.geometry(wid)
            # Focus the web view by a click on the status line area (nothing there acts on a click).
            desk.xdotool('mousemove', str(g['x'] + g['width'] // 3), str(g['y'] + g['height'] - 10), 'click', '1')
            for key in ('F5', 'ctrl+r', 'ctrl+plus', 'ctrl+equal', 'ctrl+minus', 'ctrl+0', 'ctrl+shift+r'):
                desk.xdotool('key', key)
            wait_for(lambda: len(page.evaluate('__keys')) >= 7, 10, what='the keys reaching the page')
            time.sleep(0.5)
            self.assertEqual(page.evaluate('window.__stay'), 1, 'the page was reloaded')
            self.assertEqual(page.evaluate('devicePixelRatio'), ratio, 'the zoom changed')


class Dragging(unittest.TestCase):
    def test_drag_areas_move_the_window_and_a_double_press_maximises(self):
        with Desktop(screen='1920x1080') as desk:
            app = desk.start_program()
            page = app.page
            wid = app.window()
            wait_for(app.viewable, 20, what='the window on screen')
            # A strip of our own, so the test does not depend on the page's layout.
            page.evaluate('''(() => {
                const strip = document.createElement('div');
                strip.style.cssText = 'position:fixed;left:0;top:0;right:0;height:40px;z-index:2147483647;' +
                                      '--quorvane-drag:drag;background:rgba(255,0,0,.3)';
                const button = document.createElement('button');
                button.style.cssText = '--quorvane-drag:no-drag;margin-left:600px;height:30px';
                button.textContent = 'x';
                strip.appendChild(button);
                document.body.appendChild(strip);
                return true;
            })()''')
            start = desk.geometry(wid)

            # A press on the no-drag button inside the strip does not move the window.
            bx = start['x'] + 605
            desk.xdotool('mousemove', str(bx), str(start['y'] + 15), 'mousedown', '1')
            desk.xdotool('mousemove', str(bx + 100), str(start['y'] + 95))
            desk.xdotool('mouseup', '1')
            time.sleep(0.5)
            self.assertEqual(desk.geometry(wid)['x'], start['x'])

            x, y = start['x'] + 200, start['y'] + 20
            desk.xdotool('mousemove', str(x), str(y), 'mousedown', '1')
            time.sleep(1.0)  # the page reports the press asynchronously; let the move begin
            for step in range(1, 11):
                desk.xdotool('mousemove', str(x + 12 * step), str(y + 8 * step))
                time.sleep(0.05)
            desk.xdotool('mouseup', '1')
            moved = wait_for(lambda: (lambda g: g if g['x'] != start['x'] else None)(desk.geometry(wid)), 10,
                             what='the window moved')
            time.sleep(0.3)
            moved = desk.geometry(wid)
            # The window follows the pointer from the moment the move began; on a loaded
            # machine that may be a step or two late, never more than the whole way.
            self.assertTrue(60 <= moved['x'] - start['x'] <= 130, moved)
            self.assertTrue(40 <= moved['y'] - start['y'] <= 90, moved)

            desk.xdotool('mousemove', str(moved['x'] + 300), str(moved['y'] + 20), 'click', '--repeat', '2',
                         '--delay', '80', '1')
            wait_for(lambda: desk.geometry(wid)['width'] == 1920, 10, what='maximised by the double press')


def _lines(path):
    try:
        with open(path) as f:
            return f.read().split()
    except OSError:
        return []


if __name__ == '__main__':
    unittest.main()
