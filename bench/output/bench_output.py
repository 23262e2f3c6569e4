"""What the user waits for when a picture leaves the editor, in the real program on a virtual
desktop: Ctrl+C until the clipboard holds the picture, Ctrl+S until the save dialog asks for a
name, a crop of nine tenths of the picture and a full-size region cut-out until the editor
shows it (from the release of a drag whose last move has been drawn: the redraws of a drag are
the editor benchmark's); a 1920×1080 and a 3840×2160 screenshot with 50 shapes over it. In the
same run, libpng's default-level encoding of the same pixels (what a peer built on libpng pays
for the file). Beside them, the pixels' read-back out of the canvas: getImageData of the whole
editor canvas against a memory copy of the same bytes, and the reads each action makes, as the
page notes them. Medians; prints figures, never fails on a clock."""
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', 'tests', 'system'))
from capture_support import capture_into_editor, program_over_picture  # noqa: E402
from harness import build_dir, wait_for  # noqa: E402

FIXTURES = os.environ.get('QUORVANE_FIXTURES', os.path.join(HERE, '..', '..', '..', 'shared', 'fixtures'))
RUNS = int(os.environ.get('QUORVANE_BENCH_RUNS', '5'))
SIZES = [('1920x1080', 'screen1080.png'), ('3840x2160', 'screen2160.png')]
SHAPES = 50
TOOLS = ['rect', 'arrow', 'ellipse', 'line', 'marker']

CANVAS_BOX = "(() => { const r = document.getElementById('canvas').getBoundingClientRect();" \
             " return [r.left, r.top, r.width, r.height]; })()"
CANVAS_SIZE = "(() => { const c = document.getElementById('canvas'); return [c.width, c.height]; })()"
TOAST = "document.getElementById('toast').textContent"

# Presses Ctrl+<key> the way the page's key router sees a real press, and resolves with the
# milliseconds until the toast says something new (a copy's toast comes once the clipboard is
# owned).
PRESS_UNTIL_TOAST = '''(async (key) => {
  const toast = document.getElementById('toast');
  toast.textContent = '';
  const done = new Promise((resolve) => {
    const seen = new MutationObserver(() => { if (toast.textContent) { seen.disconnect(); resolve(); } });
    seen.observe(toast, { childList: true, characterData: true, subtree: true });
  });
  const t = performance.now();
  document.dispatchEvent(new KeyboardEvent('keydown', { key, code: 'Key' + key.toUpperCase(), ctrlKey: true, bubbles: true, cancelable: true }));
  await done;
  return [performance.now() - t, toast.textContent];
})'''


# Reads of canvas pixels, timed in the page. The page notes each read-back it makes as a
# performance measure named 'read-back', its way in the detail; for a page that notes none
# (an older build), getImageData itself is timed through a wrapper, for reads of at least a
# tenth of a megapixel.
WATCH_READS = '''(() => {
  if (window.__benchReads) return;
  window.__benchReads = [];
  const own = CanvasRenderingContext2D.prototype.getImageData;
  CanvasRenderingContext2D.prototype.getImageData = function (x, y, w, h, ...rest) {
    const t = performance.now();
    const read = own.call(this, x, y, w, h, ...rest);
    if (w * h >= 100000) window.__benchReads.push({ ms: performance.now() - t, w, h, way: 'getImageData' });
    return read;
  };
})()'''
TAKE_READS = '''(() => {
  const noted = performance.getEntriesByName('read-back')
    .map((e) => ({ ms: e.duration, w: e.detail.width, h: e.detail.height, way: e.detail.way }));
  performance.clearMeasures('read-back');
  const wrapped = window.__benchReads.splice(0);
  return noted.length ? noted : wrapped;
})()'''
# getImageData of the whole editor canvas, then a copy of the bytes it gave into a new array:
# what a read-back costs at least.
WHOLE_READ = '''(() => {
  const c = document.getElementById('canvas');
  const ctx = c.getContext('2d');
  let t = performance.now();
  const pixels = ctx.getImageData(0, 0, c.width, c.height).data;
  const read = performance.now() - t;
  t = performance.now();
  const copy = pixels.slice();
  const copied = performance.now() - t;
  return [read, copied, copy.length === pixels.length];
})()'''
# Resolves once the page has drawn a frame after now: the drag's last move is on screen.
NEXT_FRAME = 'new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)))'


KEY_PRESS = ("document.dispatchEvent(new KeyboardEvent('keydown', { key, code: 'Key' + key.toUpperCase(),"
             " ctrlKey: true, bubbles: true, cancelable: true }));")
assert KEY_PRESS in PRESS_UNTIL_TOAST


def mouse(page, kind, x, y):
    page.call('Input.dispatchMouseEvent', type=kind, x=x, y=y, button='left', buttons=1 if kind != 'mouseReleased' else 0,
              clickCount=1)


def drag(page, a, b, steps=4):
    mouse(page, 'mousePressed', *a)
    for i in range(1, steps + 1):
        page.call('Input.dispatchMouseEvent', type='mouseMoved', x=a[0] + (b[0] - a[0]) * i / steps,
                  y=a[1] + (b[1] - a[1]) * i / steps, button='left', buttons=1)
    mouse(page, 'mouseReleased', *b)


def tool(page, name):
    page.evaluate(f"document.querySelector('.tool[data-tool={name}]').click()")


def draw_shapes(page):
    left, top, width, height = page.evaluate(CANVAS_BOX)
    for i in range(SHAPES):
        tool(page, TOOLS[i % len(TOOLS)])
        fx, fy = (i % 10) / 10, (i // 10) / 5
        a = (left + width * (fx + 0.01), top + height * (fy + 0.02))
        b = (left + width * (fx + 0.08), top + height * (fy + 0.15))
        drag(page, a, b)


def time_whole_read(page):
    """Medians of getImageData of the whole editor canvas and of a memory copy of its bytes."""
    reads, copies = [], []
    for _ in range(RUNS):
        read, copied, same = page.evaluate(WHOLE_READ)
        if not same:
            raise RuntimeError('the copy is not the size of the pixels read')
        reads.append(read)
        copies.append(copied)
    page.evaluate(TAKE_READS)
    return statistics.median(reads), statistics.median(copies)


def reads_of(page, action):
    """Runs `action` (which returns its own figure); returns it with the reads it made."""
    page.evaluate(TAKE_READS)
    figure = action()
    return figure, page.evaluate(TAKE_READS)


def dialog_open(desk):
    found = desk.run('xdotool', 'search', '--onlyvisible', '--name', 'Сохранить скриншот', check=False)
    return found.stdout.split()


def time_copy(page):
    times = []
    for _ in range(RUNS):
        ms, text = page.evaluate(f"({PRESS_UNTIL_TOAST})('c')")
        if 'px' not in text:
            raise RuntimeError(f'copy failed: {text}')
        times.append(ms)
    return statistics.median(times)


def time_save_dialog(desk, page):
    times = []
    for _ in range(RUNS):
        t = time.monotonic()
        page.evaluate("document.dispatchEvent(new KeyboardEvent('keydown', { key: 's', code: 'KeyS', ctrlKey: true,"
                      " bubbles: true, cancelable: true }))")
        ids = wait_for(lambda: dialog_open(desk), 60, 0.01, 'the save dialog')
        times.append((time.monotonic() - t) * 1000)
        desk.xdotool('windowactivate', '--sync', ids[0])
        desk.xdotool('key', 'Escape')
        wait_for(lambda: not dialog_open(desk), 20, 0.05, 'the dialog closed')
    return statistics.median(times)


def time_crop(page):
    times = []
    for _ in range(RUNS):
        w, h = page.evaluate(CANVAS_SIZE)
        left, top, width, height = page.evaluate(CANVAS_BOX)
        tool(page, 'crop')
        a = (left + width * 0.05, top + height * 0.05)
        b = (left + width * 0.95, top + height * 0.95)
        mouse(page, 'mousePressed', *a)
        page.call('Input.dispatchMouseEvent', type='mouseMoved', x=b[0], y=b[1], button='left', buttons=1)
        page.evaluate(NEXT_FRAME)
        t = time.monotonic()
        mouse(page, 'mouseReleased', *b)
        wait_for(lambda: page.evaluate(CANVAS_SIZE) != [w, h], 60, 0.005, 'the cropped picture')
        times.append((time.monotonic() - t) * 1000)
        page.evaluate("document.dispatchEvent(new KeyboardEvent('keydown', { key: 'z', code: 'KeyZ', ctrlKey: true,"
                      " bubbles: true, cancelable: true }))")
        wait_for(lambda: page.evaluate(CANVAS_SIZE) == [w, h], 30, 0.02, 'the crop undone')
    return statistics.median(times)


def time_region(desk, page, size):
    width, height = (int(v) for v in size.split('x'))
    times = []
    for _ in range(RUNS):
        # A smaller picture first, so the cut-out's arrival shows as a change of size; no
        # message left from the run before, so the end of this capture is its own.
        page.evaluate("document.getElementById('canvas').width = 1")
        page.evaluate("document.getElementById('toast').textContent = ''")
        page.evaluate("document.getElementById('captureBtn').click()")
        wait_for(lambda: page.evaluate(
            "!document.getElementById('captureModeModal').classList.contains('hidden')"), 30, 0.05, 'the mode chooser')
        page.evaluate("document.getElementById('modeRegionBtn').click()")
        wait_for(lambda: page.evaluate(
            "!document.getElementById('regionOverlay').classList.contains('hidden')"), 30, 0.05, 'the overlay')
        time.sleep(0.5)
        mouse(page, 'mousePressed', 0, 0)
        page.call('Input.dispatchMouseEvent', type='mouseMoved', x=width - 1, y=height - 1, button='left', buttons=1)
        page.evaluate(NEXT_FRAME)
        t = time.monotonic()
        mouse(page, 'mouseReleased', width - 1, height - 1)
        wait_for(lambda: page.evaluate(CANVAS_SIZE)[0] != 1, 60, 0.005, 'the cut-out in the editor')
        times.append((time.monotonic() - t) * 1000)
        wait_for(lambda: page.evaluate(TOAST) == 'Снимок готов', 30, 0.05, 'the capture finished')
    return statistics.median(times)


def time_history_open(page):
    """A kept capture (every capture above went to the history) until the editor shows it."""
    items = "document.querySelectorAll('#historyList .history-item')"
    times = []
    for _ in range(RUNS):
        page.evaluate("document.getElementById('historyBtn').click()")
        wait_for(lambda: page.evaluate(f'{items}.length') > 0, 60, 0.02, 'the history listed')
        page.evaluate("document.getElementById('canvas').width = 1")
        click_first = PRESS_UNTIL_TOAST.replace(KEY_PRESS, f'{items}[0].click();')
        ms, text = page.evaluate(f"({click_first})('')")
        if text != 'Снимок из истории открыт':
            raise RuntimeError(f'opening a kept shot failed: {text}')
        times.append(ms)
    return statistics.median(times)


def libpng(picture):
    exe = os.path.join(build_dir(), 'bench', 'libpng_reference')
    out = subprocess.run([exe, picture, '--runs', str(RUNS)], capture_output=True, check=True, text=True).stdout
    return json.loads(out)


def main():
    print(f'output, median ms over {RUNS} runs (real program on Xvfb, {SHAPES} shapes over a screenshot)')
    for size, fixture in SIZES:
        with program_over_picture(size, os.path.join(FIXTURES, fixture)) as (desk, app):
            page = app.page
            capture_into_editor(page, timeout=120)
            draw_shapes(page)
            page.evaluate(WATCH_READS)
            copy, copy_reads = reads_of(page, lambda: time_copy(page))
            save, save_reads = reads_of(page, lambda: time_save_dialog(desk, page))
            crop, crop_reads = reads_of(page, lambda: time_crop(page))
            region, region_reads = reads_of(page, lambda: time_region(desk, page, size))
            # Last of the page's figures: its arrays of 33 MB each leave the garbage collector
            # work that would land in the actions' figures.
            whole_read, memory_copy = time_whole_read(page)
            history = time_history_open(page)
            clip = subprocess.run(['xclip', '-selection', 'clipboard', '-o', '-t', 'image/png'], env=desk.env,
                                  capture_output=True, timeout=60).stdout
            # The reference encodes exactly the copied pixels: the screenshot with its shapes.
            copied = os.path.join(desk.tmp, 'copied.png')
            with open(copied, 'wb') as f:
                f.write(clip)
            ref = libpng(copied)
        print(f'== {size}: libpng default level {ref["ms"]:.1f} ms, {ref["bytes"]} bytes for the same pixels')
        print(f'  {"Ctrl+C → clipboard holds the picture":42} {copy:8.1f} ms   {copy / ref["ms"]:.2f} × libpng'
              f'   PNG {len(clip)} bytes, {len(clip) / ref["bytes"]:.3f} × libpng\'s size')
        print(f'  {"Ctrl+S → dialog asks for a name":42} {save:8.1f} ms   {save / ref["ms"]:.2f} × libpng')
        print(f'  {"crop of nine tenths → editor shows it":42} {crop:8.1f} ms   {crop / ref["ms"]:.2f} × libpng')
        print(f'  {"full-size region cut-out → editor shows it":42} {region:8.1f} ms   {region / ref["ms"]:.2f} × libpng')
        print(f'  {"history item clicked → editor shows the shot":42} {history:8.1f} ms')
        print(f'  read-back, against a memory copy of the same pixels ({memory_copy:.1f} ms for the whole canvas):')
        print(f'  {"getImageData of the whole canvas":42} {whole_read:8.1f} ms   {whole_read / memory_copy:5.1f} × a copy')
        for name, reads in [('Ctrl+C', copy_reads), ('Ctrl+S', save_reads), ('crop', crop_reads),
                            ('region cut-out', region_reads)]:
            print_reads(name, reads, memory_copy)
        sys.stdout.flush()


def print_reads(action, reads, memory_copy):
    """One line for the reads an action made: their median, size and way, or that it made none."""
    if not reads:
        print(f'  {"in " + action:42}     none')
        return
    ms = statistics.median(r['ms'] for r in reads)
    sizes = sorted({f"{r['w']}×{r['h']}" for r in reads})
    ways = sorted({r['way'] for r in reads})
    print(f'  {"in " + action:42} {ms:8.1f} ms   {ms / memory_copy:5.1f} × a copy   '
          f'{len(reads)} of {", ".join(sizes)} through {", ".join(ways)}')


if __name__ == '__main__':
    main()
