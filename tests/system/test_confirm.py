"""The page's confirmation box in the real program: the program's own box, not the engine's."""
import time
import unittest

from harness import QUIT_SOON, Desktop, wait_for

QUESTION = 'Удалить все снимки из истории? Действие необратимо.'


class ConfirmBox(unittest.TestCase):
    def test_titled_with_the_programs_name_and_only_yes_confirms(self):
        with Desktop(screen='1600x900') as desk:
            app = desk.start_program()
            main = app.window()
            wait_for(app.viewable, 30, what='the window on screen')

            answers = [
                # how the user answers, the keys pressed, what confirm() returns
                ('Escape', ['Escape'], False),
                ('Enter on the default button', ['Return'], False),
                ('"Да" chosen from the keyboard', ['shift+Tab', 'space'], True),
            ]
            for label, keys, want in answers:
                with self.subTest(label):
                    # confirm() blocks the page until answered: ask from a timer, read the answer after.
                    app.page.evaluate("window.__answer = 'pending'; "
                                      f"void setTimeout(() => {{ window.__answer = confirm({QUESTION!r}); }}, 0)")
                    box = wait_for(app.other_windows, 15, 0.1, 'the confirmation box')[0]
                    self.assertIn('= "Quorvane"', desk.prop(box, 'WM_NAME'))
                    self.assertEqual(int(desk.prop(box, 'WM_TRANSIENT_FOR').split('#')[-1], 16), int(main, 0))
                    time.sleep(0.5)  # the box takes the keyboard focus once mapped
                    for key in keys:
                        desk.xdotool('key', key)
                    wait_for(lambda: not app.other_windows(), 10, 0.1, 'the box closed')
                    self.assertIs(app.page.evaluate('window.__answer'), want)
            app.page.evaluate(QUIT_SOON)
            self.assertEqual(app.wait_exit(), 0)


if __name__ == '__main__':
    unittest.main()
