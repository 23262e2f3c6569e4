"""The capture history in the real program: a capture is kept with its thumbnail, reopens in
the editor at full size, and clearing removes the shots and nothing else."""
import glob
import os
import time
import unittest

from capture_support import capture_into_editor, decode_png, paint_root
from harness import Desktop, wait_for

TOAST = "document.getElementById('toast').textContent"
ITEMS = "Array.from(document.querySelectorAll('#historyList .history-item'))"


class History(unittest.TestCase):
    def test_a_capture_is_kept_reopened_and_cleared(self):
        with Desktop(screen='1920x1080') as desk:
            pattern = paint_root(desk, 1920, 1080, seed=31)
            app = desk.start_program()
            page = app.page
            wait_for(app.viewable, 20, what='the window on screen')
            # The program writes beside its executable here (a copy of the desktop's own).
            history = os.path.join(desk.tmp, 'program', 'history')

            capture_into_editor(page)
            shots = wait_for(lambda: glob.glob(os.path.join(history, 'shot_*.png')), 20, 0.1, 'the shot stored')
            self.assertEqual(len(shots), 1)
            with open(shots[0], 'rb') as f:
                w, h, _, pixels = decode_png(f.read(), desk.tmp)
            self.assertEqual((w, h), (1920, 1080))
            self.assertTrue(pixels == pattern, 'the history keeps the capture itself')
            foreign = os.path.join(history, 'notes.txt')
            with open(foreign, 'w') as f:
                f.write('not a shot')

            # A second capture goes on top.
            page.evaluate(f"document.getElementById('toast').textContent = ''")
            capture_into_editor(page)
            wait_for(lambda: len(glob.glob(os.path.join(history, 'shot_*.png'))) == 2, 20, 0.1, 'two shots stored')

            page.evaluate("document.getElementById('historyBtn').click()")
            wait_for(lambda: page.evaluate(f'{ITEMS}.length') == 2, 20, 0.1, 'two items in the panel')
            newest = sorted(os.path.basename(p) for p in glob.glob(os.path.join(history, 'shot_*.png')))[-1]
            first = page.evaluate(f"(() => {{ const b = {ITEMS}[0]; const img = b.querySelector('img');"
                                  " return [b.textContent, img ? img.naturalWidth : 0, img ? img.naturalHeight : 0]; })()")
            self.assertRegex(first[0], r'^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d$')
            self.assertEqual(first[1:], [360, 202], 'a thumbnail 360 wide')
            self.assertTrue(os.path.exists(os.path.join(history, 'thumbs', newest)), 'the thumbnail file')

            # Reopen the newest in the editor after something else was loaded.
            page.evaluate("document.getElementById('canvas').width = 10")
            page.evaluate(f'{ITEMS}[0].click()')
            wait_for(lambda: page.evaluate(TOAST) == 'Снимок из истории открыт', 20, 0.1, 'the shot reopened')
            self.assertEqual(page.evaluate("(() => { const c = document.getElementById('canvas');"
                                           " return [c.width, c.height]; })()"), [1920, 1080])
            points = [(x, y) for x in range(3, 1920, 317) for y in range(9, 1080, 211)]
            seen = page.evaluate(
                "(() => { const g = document.getElementById('canvas').getContext('2d'); return %s.map(([x, y]) =>"
                " Array.from(g.getImageData(x, y, 1, 1).data.slice(0, 3))); })()" % [list(p) for p in points])
            self.assertEqual(seen, [list(pattern[(y * 1920 + x) * 3:(y * 1920 + x) * 3 + 3]) for x, y in points])

            # Clear, confirming with "Да" (the default answer is "Нет").
            page.evaluate("document.getElementById('historyBtn').click()")
            wait_for(lambda: page.evaluate(f'{ITEMS}.length') == 2, 20, 0.1, 'the panel again')
            page.evaluate("void setTimeout(() => document.getElementById('historyClear').click(), 0)")
            wait_for(app.other_windows, 15, 0.1, 'the confirmation box')
            time.sleep(0.5)  # the box takes the keyboard focus once mapped
            desk.xdotool('key', 'shift+Tab')
            desk.xdotool('key', 'space')
            wait_for(lambda: page.evaluate(TOAST) == 'История очищена', 20, 0.1, 'the history cleared')
            self.assertEqual(glob.glob(os.path.join(history, 'shot_*.png')), [])
            self.assertEqual(glob.glob(os.path.join(history, 'thumbs', 'shot_*.png')), [])
            self.assertTrue(os.path.exists(foreign), 'files of others stay')
            self.assertEqual(page.evaluate(f'{ITEMS}.length'), 0)
            self.assertFalse(page.evaluate("document.getElementById('historyEmpty').classList.contains('hidden')"))


if __name__ == '__main__':
    unittest.main()
