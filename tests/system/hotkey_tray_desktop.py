"""What the hotkey and tray system tests share on top of the harness: a tray host double, a
second X client that grabs keys, and a page-side count of "tray-capture" events."""
import os
import subprocess
import sys

from harness import wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
# The watcher double needs python3-dbus and python3-gi, which only Debian's python has.
SYSTEM_PYTHON = '/usr/bin/python3'


class TrayHost:
    """tray_watcher.py on the desktop's session bus; its report lines are read back."""

    def __init__(self, desk):
        self.desk = desk
        self.log = os.path.join(desk.tmp, f'watcher-{len(desk.procs)}.log')
        # As the desktop's user, where it has one: the bus takes only that user's connections.
        script = desk.for_user(os.path.join(HERE, 'tray_watcher.py'))
        self.proc = desk._spawn(desk.as_user([SYSTEM_PYTHON, script]), log=self.log)
        wait_for(lambda: 'ready' in self.lines() or self.proc.poll() is not None, 10, what='the tray host double')
        if self.proc.poll() is not None:
            raise RuntimeError('the tray host double failed: ' + '\n'.join(self.lines()))

    def lines(self):
        try:
            with open(self.log, encoding='utf-8') as f:
                return f.read().splitlines()
        except OSError:
            return []

    def registered(self):
        """Services that registered an item, in order (one entry per registration)."""
        return [line.split()[1] for line in self.lines() if line.startswith('registered ')]

    def gone(self):
        return [line.split()[1] for line in self.lines() if line.startswith('gone ')]

    def stop(self):
        self.proc.terminate()
        self.proc.wait(5)


class Grabber:
    """Another X client holding a combination (see hotkey_grabber.py)."""

    def __init__(self, desk, modifiers, key):
        self.proc = subprocess.Popen([sys.executable, os.path.join(HERE, 'hotkey_grabber.py'), modifiers, key],
                                     env=desk.env, stdout=subprocess.PIPE, text=True, start_new_session=True)
        desk.procs.append(self.proc)
        self.answer = self.proc.stdout.readline().strip()
        self.proc.stdout.close()

    @property
    def grabbed(self):
        return self.answer == 'grabbed'

    def release(self):
        self.proc.terminate()
        self.proc.wait(5)


def count_capture_events(page):
    """Adds a second subscriber to "tray-capture" that only counts; window.__captures."""
    page.evaluate("window.__captures = 0; hostShell.onHostEvent('tray-capture', () => { window.__captures++; })")


def captures(page):
    return page.evaluate('window.__captures')


def mode_chooser_open(page):
    return page.evaluate("!document.getElementById('captureModeModal').classList.contains('hidden')")


def wm_state(desk, wid):
    """'Normal', 'Iconic' (minimised) or 'Withdrawn' (hidden), from the window's WM_STATE."""
    out = desk.prop(wid, 'WM_STATE')
    for state in ('Normal', 'Iconic', 'Withdrawn'):
        if f'window state: {state}' in out:
            return state
    return 'Withdrawn' if 'not found' in out or not out else out
