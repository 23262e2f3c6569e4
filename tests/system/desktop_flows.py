"""What the tests of the program on the Wayland desktops (sway, Weston, GNOME, KDE) share: the
user's steps through the page (settings, the capture button, the mode chooser, the region
overlay), the toasts it shows, the clipboard's three forms, and finding a cut-out in the
desktop's own picture."""
import base64
import struct
import zlib
from urllib.parse import unquote, urlparse

from capture_support import decode_png
from harness import wait_for
from wayland_rig import Image, mismatches

TOAST = "document.getElementById('toast').textContent"
# The clipboard's forms of a copied picture: the picture, the file list, the file manager's form.
FORMS = {'image/png', 'x-special/gnome-copied-files', 'text/uri-list'}
DONE = 'Снимок готов'
MODE_CHOOSER_SHOWN = "!document.getElementById('captureModeModal').classList.contains('hidden')"
OVERLAY_SHOWN = "!document.getElementById('regionOverlay').classList.contains('hidden')"
COPY_BUTTON = "document.getElementById('copyBtn').click()"

# The copy's toasts: made, or refused by the desktop and why.
COPIED = 'Скопировано'
CLIPBOARD_FAILED = 'Буфер: clipboard failed: '
NOT_IN_USE = (CLIPBOARD_FAILED + 'this desktop takes a copy only from the window in use, '
              "and the program's window is not it")
REFUSED = CLIPBOARD_FAILED + 'the compositor refused the copy'


def copied(width, height):
    """The toast of a copy the program made, picture and file, of a width x height view."""
    return f'{COPIED}: видимая область {width}×{height}px (изображение + PNG для рабочего стола)'


# -- pictures ---------------------------------------------------------------------------------

def picture_of_png(data, tmpdir):
    w, h, _, rgb = decode_png(data, tmpdir)
    return Image(w, h, rgb)


def picture(width, height, seed):
    """(PNG bytes, RGB bytes) of a picture whose every pixel depends on its place and `seed`."""
    rgb = bytes(c for y in range(height) for x in range(width)
                for c in ((7 * x + seed) % 256, (5 * y + 3 * seed) % 256, (x * y + 11 * seed) % 256))
    rows = b''.join(b'\0' + rgb[3 * width * y:3 * width * (y + 1)] for y in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
           + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
    return png, rgb


def capture(page, index, tmpdir):
    """CaptureMonitor(index) as the page gets it, decoded."""
    status, text = page.settle(f'App.CaptureMonitor({index})')
    if status != 'ok':
        raise AssertionError(f'CaptureMonitor({index}) was {status}: {text}')
    return picture_of_png(base64.b64decode(text, validate=True), tmpdir)


def crop(img, x, y, w, h):
    row = 3 * img.width
    return Image(w, h, b''.join(img.rgb[(y + j) * row + 3 * x:(y + j) * row + 3 * (x + w)] for j in range(h)))


def masked(img, box):
    """The picture with the box's pixels (x0, y0, x1, y1, inclusive; None for none) blacked out."""
    if box is None:
        return img
    rgb = bytearray(img.rgb)
    x0, y0, x1, y1 = max(box[0], 0), max(box[1], 0), min(box[2], img.width - 1), min(box[3], img.height - 1)
    for y in range(y0, y1 + 1):
        if x0 <= x1:
            rgb[3 * (y * img.width + x0):3 * (y * img.width + x1 + 1)] = bytes(3 * (x1 - x0 + 1))
    return Image(img.width, img.height, bytes(rgb))


def place_of(part, whole, near, reach=3, mask=None):
    """Where `part` lies in `whole` pixel for pixel, looked for within `reach` pixels of `near`;
    None when nowhere. The page places a selection to the nearest picture pixel of the pointer's
    page position, so the exact offset depends on the page's zoom. `mask`: a box of `whole`
    (masked()'s) left out of the comparison, in both pictures, such as the pointer's image
    that one of them has drawn in."""
    x0, y0 = near
    whole = masked(whole, mask)
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            x, y = x0 + dx, y0 + dy
            if x < 0 or y < 0 or x + part.width > whole.width or y + part.height > whole.height:
                continue
            shifted = mask and (mask[0] - x, mask[1] - y, mask[2] - x, mask[3] - y)
            if crop(whole, x, y, part.width, part.height).rgb == masked(part, shifted).rgb:
                return x, y
    return None


def pasted_picture(paste):
    """The copied picture as another program pastes it, `paste(mime)` giving the clipboard's
    bytes of a type (None where it offers none): its PNG, once the file list and the file
    manager's form are checked to name one file, which holds those very bytes."""
    png, uri = paste('image/png'), paste('text/uri-list')
    if not png or not uri or not uri.startswith(b'file://') or not uri.endswith(b'\r\n'):
        raise AssertionError(f'no picture and file list on the clipboard: {png and png[:8]!r}, {uri!r}')
    files = paste('x-special/gnome-copied-files')
    if files != b'copy\n' + uri[:-2]:
        raise AssertionError(f'the file manager\'s form {files!r} is not "copy" and the file list {uri!r}')
    with open(unquote(urlparse(uri[:-2].decode()).path), 'rb') as f:
        if f.read() != png:
            raise AssertionError(f'the file {uri!r} does not hold the pasted picture')
    return png


# -- the page ---------------------------------------------------------------------------------

def set_auto_copy(page):
    """Switches automatic copying on through the settings dialog, as a user does."""
    page.evaluate("document.getElementById('settingsBtn').click()")
    page.evaluate("document.getElementById('autocopyCheck').checked = true")
    page.evaluate("document.getElementById('saveSettingsBtn').click()")
    wait_for(lambda: page.evaluate(TOAST) == 'Настройки сохранены', 10, 0.05, 'the settings saved')


def load_picture(page, png):
    """Opens `png` in the editor the way a user picks a file: through the page's file input."""
    page.evaluate(f"{TOAST} = ''")
    page.evaluate("(() => { const bytes = Uint8Array.from(atob('%s'), (c) => c.charCodeAt(0));"
                  " const files = new DataTransfer(); files.items.add(new File([bytes], 'picture.png',"
                  " { type: 'image/png' })); const input = document.getElementById('uploadInput');"
                  " input.files = files.files; input.dispatchEvent(new Event('change')); })()"
                  % base64.b64encode(png).decode())
    wait_for(lambda: page.evaluate(TOAST) == 'Файл загружен', 20, 0.05, 'the picture loaded')


def wait_toast(page, predicate, what, timeout=30):
    return wait_for(lambda: (lambda t: t if predicate(t) else None)(page.evaluate(TOAST)), timeout, 0.05, what)


def watch_toasts(page):
    """From now on the page keeps every toast text it shows in window.seenToasts."""
    page.evaluate("(() => { window.seenToasts = []; const el = document.getElementById('toast');"
                  " new MutationObserver(() => { if (el.textContent) window.seenToasts.push(el.textContent); })"
                  ".observe(el, { childList: true, characterData: true, subtree: true }); })()")


def seen_toasts(page):
    return page.evaluate('window.seenToasts')


def choose_mode(page, button, timeout=30):
    """The capture button, then `button` of the mode chooser once the shot is taken
    ('modeFullBtn', 'modeRegionBtn'). The toast is cleared first, so that a wait for the one
    that ends the capture does not take an earlier one's."""
    page.evaluate(f"{TOAST} = ''")
    page.evaluate("document.getElementById('captureBtn').click()")
    wait_for(lambda: page.evaluate(MODE_CHOOSER_SHOWN), timeout, 0.1, 'the mode chooser')
    page.evaluate(f"document.getElementById('{button}').click()")


def element_on_screen(page, element_id, origin):
    """The middle of the page's element `element_id` in the desktop's logical pixels, for a
    window whose page begins at `origin` (x, y): the page's pixels times its zoom."""
    zoom = page.evaluate('outerWidth / innerWidth')
    x, y = page.evaluate(f'''(() => {{ const r = document.getElementById({element_id!r}).getBoundingClientRect();
                                       return [r.left + r.width / 2, r.top + r.height / 2]; }})()''')
    return origin[0] + x * zoom, origin[1] + y * zoom


def open_region_overlay(page, timeout=30):
    """The capture button, then "Выбрать область" in the mode chooser; returns once the page shows
    its region overlay."""
    choose_mode(page, 'modeRegionBtn', timeout)
    wait_for(lambda: page.evaluate(OVERLAY_SHOWN), timeout, 0.1, 'the overlay')


def overlay_in_front(rig, page, win, size):
    """Waits until the overlay, its page `size` (width, height) big, is what the desktop shows
    instead of the full-screen known window `win` (rig.reference() is the desktop's picture)."""
    if page.evaluate('[innerWidth, innerHeight]') != list(size):
        raise AssertionError(f'the overlay\'s page is {page.evaluate("[innerWidth, innerHeight]")}, not {size}')
    wait_for(lambda: mismatches(rig.reference(), win.expected(*size))[1] > 0, 10, 0.1,
             'the overlay above the full-screen window')


def drag_cut_out(rig, page, start, end, clipboard_types, paste):
    """The user's drag from `start` to `end` with the rig's pointer in the overlay, at scale 1;
    returns the cut-out as the clipboard holds it, once the page has it in the editor and has
    copied it whole (automatic copying on), in the clipboard's three forms and no other.
    `clipboard_types()` and `paste(mime)` read the clipboard as another program does."""
    rig.drag(start, end, steps=6)
    wait_toast(page, lambda t: t == DONE, 'the cut-out in the editor')
    size = (end[0] - start[0], end[1] - start[1])
    if copied(*size) not in seen_toasts(page):
        raise AssertionError(f'no copy of the whole {size} cut-out: {seen_toasts(page)}')
    if set(clipboard_types()) != FORMS:
        raise AssertionError(f'the clipboard offers {clipboard_types()}, not the three forms {sorted(FORMS)}')
    return picture_of_png(pasted_picture(paste), rig.tmp)
