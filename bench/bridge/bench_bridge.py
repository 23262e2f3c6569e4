"""Bridge round-trip figures: results and arguments of 1 KB, 1 MB and 15 MB, through the
plain channel and through the page's scheme (parked results); text arguments through the
channel and out of band (the loopback endpoint), binary arguments over the endpoint's
WebSocket, and EncodePicture of screenshot-like canvases end to end from the page. Medians over repeated runs, measured in
the page with performance.now(). Prints figures; never fails on a clock."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'system'))
from harness import QUIT_SOON, Desktop  # noqa: E402

SIZES = [('1 KB', 1024, 15), ('64 KB', 64 * 1024, 9), ('128 KB', 128 * 1024, 9), ('256 KB', 256 * 1024, 7),
         ('1 MB', 1 << 20, 7),
         ('15 MB', 15 << 20, 5)]

MEASURE_JS = '''(async (n, runs, threshold, kind, threshold0) => {
  await App.ProbeSetParkThreshold(threshold);
  const arg = kind === 'arg' ? 'A'.repeat(n) : null;
  const times = [];
  for (let i = 0; i < runs; i++) {
    const t = performance.now();
    const r = kind === 'arg' ? await App.ProbeMeasure(arg) : await App.ProbeText(n);
    times.push(performance.now() - t);
    const size = kind === 'arg' ? r.size : r.length;
    if (size !== n) throw new Error('wrong size ' + size);
  }
  await App.ProbeSetParkThreshold(threshold0);
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
})'''

# A text argument of n characters to the host, alternately through the channel and out of
# band (so a change in the machine's load hits both alike), or n bytes of binary data.
ARG_JS = '''(async (n, runs, kind, never, uploadMin0) => {
  const median = (a) => a.sort((x, y) => x - y)[Math.floor(a.length / 2)];
  if (kind === 'binary') {
    // One WebSocket message to the loopback endpoint, the only way binary data goes.
    const arg = new Uint8Array(n).fill(7);
    const times = [];
    for (let i = 0; i < runs; i++) {
      const t = performance.now();
      const size = await App.ProbeByteLength(arg);
      times.push(performance.now() - t);
      if (size !== n) throw new Error('wrong size ' + size);
    }
    return [median(times)];
  }
  const arg = 'A'.repeat(n);
  const times = {channel: [], oob: []};
  for (let i = 0; i < runs; i++) {
    for (const [path, min] of [['channel', never], ['oob', 0]]) {
      await App.ProbeSetTextUploadMin(min);
      const t = performance.now();
      const size = await App.ProbeLength(arg);
      times[path].push(performance.now() - t);
      if (size !== n) throw new Error('wrong size ' + size);
    }
  }
  await App.ProbeSetTextUploadMin(uploadMin0);
  return [median(times.channel), median(times.oob)];
})'''

# A screenshot-like canvas (panels, lines of text, a noisy photo area), its pixels read back
# (timed apart), then EncodePicture as PNG and JPEG from the page, and once the canvas's own
# PNG encoder for comparison.
ENCODE_JS = '''(async (w, h, runs) => {
  const c = document.createElement('canvas'); c.width = w; c.height = h;
  const g = c.getContext('2d');
  g.fillStyle = '#1f2227'; g.fillRect(0, 0, w, h);
  g.fillStyle = '#f3f4f6'; g.fillRect(0, 40, w / 5, h - 40);
  g.fillStyle = '#ffffff'; g.fillRect(w / 5 + 1, 41, w, h * 2 / 3);
  g.fillStyle = '#222'; g.font = '15px sans-serif';
  for (let y = 70; y < h * 2 / 3; y += 20) g.fillText('Quorvane bench line ' + y + ' — the quick brown fox jumps over', w / 5 + 20, y);
  const photo = g.createImageData(w, Math.floor(h / 3));
  let seed = 7;
  for (let i = 0; i < photo.data.length; i += 4) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    const x = (i / 4) % w, y = Math.floor(i / 4 / w), n = seed % 24;
    const base = 100 + ((x / 3 + y / 2) | 0) % 80;
    photo.data[i] = base + n; photo.data[i + 1] = base / 2 + n; photo.data[i + 2] = 60 + n; photo.data[i + 3] = 255;
  }
  g.putImageData(photo, 0, h - photo.height);
  const median = (a) => a.sort((x, y) => x - y)[Math.floor(a.length / 2)];
  const read = [], png = [], jpeg = [];
  let pixels, pngLength = 0;
  for (let i = 0; i < runs; i++) {
    let t = performance.now();
    pixels = g.getImageData(0, 0, w, h).data;
    read.push(performance.now() - t);
    t = performance.now();
    pngLength = (await App.EncodePicture(pixels, w, h, 'image/png', 1)).length;
    png.push(performance.now() - t);
    t = performance.now();
    await App.EncodePicture(pixels, w, h, 'image/jpeg', 0.92);
    jpeg.push(performance.now() - t);
  }
  let t = performance.now();
  const blob = await new Promise((resolve) => c.toBlob(resolve, 'image/png'));
  const canvas = performance.now() - t;
  return {read: median(read), png: median(png), jpeg: median(jpeg), canvas,
          pngBytes: Math.floor(pngLength * 3 / 4), canvasBytes: blob.size};
})'''

NEVER = 1 << 53  # a threshold no result or text reaches: the plain channel
ALWAYS = 0       # every result parked: the page's scheme
DEFAULT = 128 * 1024  # the program's own threshold, put back after each measurement
TEXT_UPLOAD_MIN = 1 << 53  # the program's own text threshold (Bridge::kDefaultTextUploadMin)
TEXT_SIZES = [('64 KB', 64 * 1024, 9), ('256 KB', 256 * 1024, 9), ('1 MB', 1 << 20, 7), ('4 MB', 4 << 20, 7),
              ('15 MB', 15 << 20, 7)]
BINARY_SIZES = [('8 MB', 1920 * 1080 * 4, 9), ('33 MB', 3840 * 2160 * 4, 9)]
PICTURES = [(1920, 1080, 5), (3840, 2160, 3)]


def main():
    with Desktop() as desk:
        app = desk.start_program('quorvane_probe')
        page = app.page
        page.evaluate('App.ProbeText(1000)')  # warm-up

        def median(n, runs, threshold, kind):
            return page.evaluate(f'({MEASURE_JS})({n}, {runs}, {threshold}, {kind!r}, {DEFAULT})')

        print('bridge round trip, median ms (page-measured, probe program on Xvfb)')
        print(f"{'size':>8} {'result plain':>13} {'result scheme':>14} {'scheme/plain':>13} {'argument':>10}")
        for label, n, runs in SIZES:
            plain = median(n, runs, NEVER, 'result')
            scheme = median(n, runs, ALWAYS, 'result')
            arg = median(n, runs, NEVER, 'arg')
            print(f'{label:>8} {plain:13.1f} {scheme:14.1f} {scheme / plain:13.3f} {arg:10.1f}', flush=True)
        print('scheme/plain below 1: the page scheme is faster; results above the threshold'
              ' (128 KB) take that path.')

        def arg_median(n, runs, kind):
            return page.evaluate(f'({ARG_JS})({n}, {runs}, {kind!r}, {NEVER}, {TEXT_UPLOAD_MIN})')

        print()
        print('text argument, median ms: through the channel, and out of band (loopback endpoint)')
        print(f"{'size':>8} {'channel':>9} {'out of band':>12} {'oob/channel':>12}")
        faster_from = None
        for label, n, runs in TEXT_SIZES:
            channel, oob = arg_median(n, runs, 'text')
            faster_from = (faster_from or label) if oob < channel else None
            print(f'{label:>8} {channel:9.1f} {oob:12.1f} {oob / channel:12.3f}', flush=True)
        setting = 'never' if TEXT_UPLOAD_MIN >= NEVER else f'from {TEXT_UPLOAD_MIN} characters on'
        print(f'out of band faster from: {faster_from or "no size measured"}. The program sends texts out of band:'
              f' {setting} (Bridge::kDefaultTextUploadMin); binary data always goes out of band.')
        print()
        print('binary argument (Uint8Array), median ms, always out of band: one WebSocket message')
        print(f"{'size':>8} {'WebSocket':>10}")
        for label, n, runs in BINARY_SIZES:
            websocket, = arg_median(n, runs, 'binary')
            print(f'{label:>8} {websocket:10.1f}', flush=True)

        print()
        print('EncodePicture of a screenshot-like canvas from the page, median ms (getImageData apart;'
              ' the canvas\'s own PNG encoder once, for comparison)')
        print(f"{'size':>10} {'getImageData':>13} {'PNG':>7} {'JPEG':>7} {'canvas PNG':>11} {'PNG bytes':>10} {'canvas bytes':>13}")
        for w, h, runs in PICTURES:
            r = page.evaluate(f'({ENCODE_JS})({w}, {h}, {runs})')
            print(f"{f'{w}x{h}':>10} {r['read']:13.1f} {r['png']:7.1f} {r['jpeg']:7.1f} {r['canvas']:11.1f}"
                  f" {r['pngBytes']:10d} {r['canvasBytes']:13d}", flush=True)
        page.evaluate(QUIT_SOON)
        app.wait_exit()


if __name__ == '__main__':
    main()
