"""Another X client holding a key combination, as a second program would: grabs it on the
root window with and without Caps Lock / Num Lock, prints "grabbed" or "refused <error>" and
keeps the grab until it is killed. Usage: hotkey_grabber.py <modifiers> <key>, e.g.
"control+shift s" (modifiers joined by "+": shift, control, mod1, mod4)."""
import ctypes
import ctypes.util
import signal
import sys
import time

MASKS = {'shift': 1, 'lock': 2, 'control': 4, 'mod1': 8, 'mod2': 16, 'mod4': 64}
BAD_ACCESS = 10


class XErrorEvent(ctypes.Structure):
    _fields_ = [('type', ctypes.c_int), ('display', ctypes.c_void_p), ('resourceid', ctypes.c_ulong),
                ('serial', ctypes.c_ulong), ('error_code', ctypes.c_ubyte), ('request_code', ctypes.c_ubyte),
                ('minor_code', ctypes.c_ubyte)]


def main():
    modifiers = 0
    for name in sys.argv[1].split('+'):
        if name:
            modifiers |= MASKS[name]
    x = ctypes.CDLL(ctypes.util.find_library('X11'))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                           ctypes.c_int, ctypes.c_int]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

    errors = []
    handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XErrorEvent))
    handler = handler_type(lambda dpy, ev: errors.append(ev.contents.error_code) or 0)
    x.XSetErrorHandler(handler)

    dpy = x.XOpenDisplay(None)
    if not dpy:
        print('refused no display', flush=True)
        return 1
    root = x.XDefaultRootWindow(dpy)
    keycode = x.XKeysymToKeycode(dpy, x.XStringToKeysym(sys.argv[2].encode()))
    for locks in (0, MASKS['lock'], MASKS['mod2'], MASKS['lock'] | MASKS['mod2']):
        x.XGrabKey(dpy, keycode, modifiers | locks, root, 1, 1, 1)
    x.XSync(dpy, 0)
    if errors:
        print('refused ' + ('BadAccess' if BAD_ACCESS in errors else f'X error {errors[0]}'), flush=True)
        return 2
    print('grabbed', flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    while True:
        time.sleep(3600)


if __name__ == '__main__':
    sys.exit(main())
