"""Bridge round-trip figures: results and arguments of 1 KB, 1 MB and 15 MB, through the
plain channel and through the page's scheme (parked results), medians over repeated runs,
measured in the page with performance.now(). Prints figures; never fails on a clock."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'system'))
from harness import Desktop  # noqa: E402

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

NEVER = 1 << 40  # a threshold no result reaches: the plain channel
ALWAYS = 0       # every result parked: the page's scheme
DEFAULT = 128 * 1024  # the program's own threshold, put back after each measurement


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
        page.evaluate('void App.QuitApplication()')
        app.wait_exit()


if __name__ == '__main__':
    main()
