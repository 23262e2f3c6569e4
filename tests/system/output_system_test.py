"""Getting the picture out of the real program: Ctrl+C read back by another X client, and
Ctrl+S through Qt's save dialog typed into like a user; a translucent picture under
half-transparent strokes copied exactly as the web view's canvas holds it."""
import base64
import os
import struct
import subprocess
import unittest
import zlib
from urllib.parse import unquote, urlparse

from capture_support import capture_into_editor, decode_png, paint_root
from harness import Desktop, wait_for

TOAST = "document.getElementById('toast').textContent"
COPIED = 'Скопировано: видимая область 1920×1080px (изображение + PNG для рабочего стола)'
TARGETS = {'image/png', 'x-special/gnome-copied-files', 'text/uri-list'}


def clipboard(desk, target):
    """What another client gets from the clipboard for `target` (xclip asks the owner)."""
    return subprocess.run(['xclip', '-selection', 'clipboard', '-o', '-t', target], env=desk.env,
                          capture_output=True, check=True, timeout=30).stdout


def press(desk, wid, keys):
    desk.xdotool('windowactivate', '--sync', str(wid))
    desk.xdotool('key', '--clearmodifiers', keys)


def dialog_window(desk):
    found = desk.run('xdotool', 'search', '--onlyvisible', '--name', 'Сохранить скриншот', check=False)
    ids = found.stdout.split()
    return ids[0] if ids else None


def captured_display(desk, seed):
    """The program with a capture of a painted 1920×1080 display in its editor, the window
    back on screen; returns the display's RGB bytes and the program."""
    pattern = paint_root(desk, 1920, 1080, seed=seed)
    app = desk.start_program()
    wait_for(app.viewable, 20, what='the window on screen')
    capture_into_editor(app.page)
    wait_for(app.viewable, 10, what='the window back')
    return pattern, app


class Copy(unittest.TestCase):
    def test_ctrl_c_offers_the_picture_and_the_file_to_other_programs(self):
        with Desktop(screen='1920x1080') as desk:
            pattern, app = captured_display(desk, seed=21)
            page = app.page

            press(desk, app.window(), 'ctrl+c')
            wait_for(lambda: page.evaluate(TOAST) == COPIED, 30, 0.1, 'the copy toast')

            targets = set(clipboard(desk, 'TARGETS').decode().split())
            self.assertTrue(TARGETS <= targets, targets)

            png = clipboard(desk, 'image/png')
            w, h, _, pixels = decode_png(png, desk.tmp)
            self.assertEqual((w, h), (1920, 1080))
            self.assertTrue(pixels == pattern, 'the pasted picture is the captured one, pixel for pixel')

            gnome = clipboard(desk, 'x-special/gnome-copied-files')
            self.assertTrue(gnome.startswith(b'copy\nfile://'), gnome)
            self.assertFalse(gnome.endswith(b'\n'), 'no newline after the address')
            uri = gnome[len(b'copy\n'):]
            self.assertEqual(clipboard(desk, 'text/uri-list'), uri + b'\r\n')

            path = unquote(urlparse(uri.decode()).path)
            self.assertEqual(path, os.path.join(desk.env['XDG_RUNTIME_DIR'], 'Quorvane_clipboard.png'))
            with open(path, 'rb') as f:
                self.assertEqual(f.read(), png, 'the pasted file holds the same bytes')


def write_rgba_png(path, width, height, pixel):
    """A PNG of 8-bit RGBA whose pixel (x, y) is `pixel(x, y)`."""
    rows = b''.join(b'\0' + b''.join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))


def rgba_of_png(data, tmpdir):
    """The RGBA bytes of a PNG, as ImageMagick reads them (alpha not multiplied in)."""
    path = os.path.join(tmpdir, 'copied.png')
    with open(path, 'wb') as f:
        f.write(data)
    return subprocess.run(['convert', path, '-depth', '8', 'rgba:-'], capture_output=True, check=True,
                          timeout=60).stdout


# The editor canvas's pixels as getImageData gives them, as base64.
SHOWN_PIXELS = '''(() => {
  const c = document.getElementById('canvas');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let i = 0; i < d.length; i += 8192) s += String.fromCharCode(...d.subarray(i, i + 8192));
  return btoa(s);
})()'''


class TranslucentCopy(unittest.TestCase):
    """The web view's canvas keeps pixels premultiplied by alpha; the page turns them back for
    the program's encoder by rules learnt from getImageData. A wrong rule shows in translucent
    pixels, which a screenshot never has and an opened file may."""

    def test_ctrl_c_copies_the_canvas_pixels_exactly(self):
        with Desktop(screen='1920x1080') as desk:
            picture = os.path.join(desk.tmp, 'translucent.png')
            # Every alpha from 0 to 255 down the rows; colours that differ by channel along them.
            write_rgba_png(picture, 256, 256, lambda x, y: ((x * 3) & 255, (x * 7 + y) & 255, 255 - x, y))
            app = desk.start_program(args=['--open', picture])
            page = app.page
            wait_for(lambda: page.evaluate(TOAST) == 'Файл загружен', 40, 0.1, 'the picture opened')
            page.evaluate("document.querySelector('.tool[data-tool=marker]').click()")
            left, top, width, height = page.evaluate(
                "(() => { const r = document.getElementById('canvas').getBoundingClientRect();"
                " return [r.left, r.top, r.width, r.height]; })()")
            points = [(left + width * f, top + height * (0.1 + 0.8 * f)) for f in (0.05, 0.3, 0.6, 0.95)]
            for kind, (x, y) in zip(['mousePressed', 'mouseMoved', 'mouseMoved', 'mouseReleased'], points):
                page.call('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left',
                          buttons=0 if kind == 'mouseReleased' else 1, clickCount=1)
            shown = base64.b64decode(page.evaluate(SHOWN_PIXELS))

            press(desk, app.window(), 'ctrl+c')
            wait_for(lambda: page.evaluate(TOAST).startswith('Скопировано: видимая область 256×256px'), 30, 0.1,
                     'the copy toast')
            copied = rgba_of_png(clipboard(desk, 'image/png'), desk.tmp)

            translucent = sum(1 for a in shown[3::4] if 0 < a < 255)
            self.assertGreater(translucent, 50000, 'the picture has translucent pixels to get wrong')
            self.assertEqual(len(copied), len(shown))
            differing = sum(1 for a, b in zip(copied, shown) if a != b)
            self.assertEqual(differing, 0, 'bytes of the copy that differ from the canvas')
            # The pixels came out through the web view's video frames, not getImageData.
            self.assertEqual(page.evaluate(
                "performance.getEntriesByName('read-back').map((e) => e.detail.way)"), ['frame'])


class Save(unittest.TestCase):
    def test_ctrl_s_writes_the_typed_path_and_a_cancel_writes_nothing(self):
        with Desktop(screen='1920x1080') as desk:
            pattern, app = captured_display(desk, seed=22)
            page = app.page
            wid = app.window()
            page.evaluate("document.getElementById('toast').textContent = ''")

            with self.subTest('cancelled'):
                press(desk, wid, 'ctrl+s')
                dialog = wait_for(lambda: dialog_window(desk), 30, 0.2, 'the save dialog')
                desk.xdotool('windowactivate', '--sync', dialog)
                desk.xdotool('key', 'Escape')
                wait_for(lambda: dialog_window(desk) is None, 10, 0.1, 'the dialog closed')
                # The page has had its answer; a cancel shows nothing.
                page.settle('new Promise((r) => setTimeout(r, 500))')
                self.assertEqual(page.evaluate(TOAST), '')

            with self.subTest('typed path in a folder still to be made, no extension'):
                folder = os.path.join(desk.tmp, 'new folder')
                press(desk, wid, 'ctrl+s')
                dialog = wait_for(lambda: dialog_window(desk), 30, 0.2, 'the save dialog')
                desk.xdotool('windowactivate', '--sync', dialog)
                desk.xdotool('key', 'ctrl+a')
                desk.xdotool('type', '--delay', '5', os.path.join(folder, 'shot'))
                desk.xdotool('key', 'Return')
                wait_for(lambda: page.evaluate(TOAST) == 'Файл сохранён', 30, 0.1, 'the saved toast')
                saved = os.path.join(folder, 'shot.png')
                with open(saved, 'rb') as f:
                    w, h, _, pixels = decode_png(f.read(), desk.tmp)
                self.assertEqual((w, h), (1920, 1080))
                self.assertTrue(pixels == pattern, 'the file holds the picture, pixel for pixel')


if __name__ == '__main__':
    unittest.main()
