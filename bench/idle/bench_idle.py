"""What the program costs at rest and how promptly it answers: CPU of the program and its
web-engine processes over 10 s idle, window shown and hidden; 30 sequential and 20 parallel
trivial bound calls (CanCloseWindow) timed in the page, shown, shown while the page redraws a
full-size canvas every frame (as while drawing a shape), and hidden; CaptureMonitor(0)
timed in the page with the window shown, against scrot in the same run. Prints figures; never
fails on a clock."""
import os
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tests', 'system'))
from harness import QUIT_SOON, Desktop, wait_for  # noqa: E402

IDLE_SECONDS = float(os.environ.get('QUORVANE_IDLE_SECONDS', '10'))
TICKS = os.sysconf('SC_CLK_TCK')

SEQUENTIAL_JS = '''(async (n) => {
  const times = [];
  for (let i = 0; i < n; i++) {
    const t = performance.now();
    await App.CanCloseWindow();
    times.push(performance.now() - t);
  }
  return times;
})'''

PARALLEL_JS = '''(async (n) => {
  const t = performance.now();
  await Promise.all(Array.from({length: n}, () => App.CanCloseWindow()));
  return performance.now() - t;
})'''

CAPTURE_JS = '''(async () => {
  const t = performance.now();
  const shot = await App.CaptureMonitor(0);
  if (!shot || !shot.length) throw new Error('no picture');
  return performance.now() - t;
})()'''


# A 1920x1080 canvas filled and crossed with lines every frame, until __painting is false.
PAINT_JS = '''(() => {
  const c = document.createElement('canvas');
  c.width = 1920; c.height = 1080;
  c.style.cssText = 'position:fixed;inset:0;width:100vw;height:100vh;z-index:9999';
  document.body.append(c);
  const g = c.getContext('2d');
  let n = 0;
  window.__painting = true;
  const frame = () => {
    if (!window.__painting) { c.remove(); return; }
    n++;
    g.fillStyle = `hsl(${n % 360},70%,50%)`;
    g.fillRect(0, 0, 1920, 1080);
    g.strokeStyle = '#fff';
    for (let i = 0; i < 50; i++) { g.beginPath(); g.moveTo(i * 30, 0); g.lineTo(1920 - i * 30, 1080); g.stroke(); }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  return true;
})()'''


def descendants(pid):
    """The process and every process below it (the web engine's helpers)."""
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def cpu_ticks(pids):
    total = 0
    for p in pids:
        try:
            with open(f'/proc/{p}/stat') as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime + stime
        except OSError:
            pass
    return total


def idle_cpu(pid):
    """Per cent of one core used by the program's processes over the idle window."""
    pids = descendants(pid)
    before, t0 = cpu_ticks(pids), time.monotonic()
    time.sleep(IDLE_SECONDS)
    after, t1 = cpu_ticks(pids), time.monotonic()
    return 100.0 * (after - before) / TICKS / (t1 - t0)


def percentile(values, q):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(q * (len(ordered) - 1))))]


def calls(page):
    seq = page.evaluate(f'{SEQUENTIAL_JS}(30)')
    par = [page.evaluate(f'{PARALLEL_JS}(20)') for _ in range(5)]
    return statistics.median(seq), percentile(seq, 0.95), max(seq), statistics.median(par)


def scrot_ms(desk, folder, runs):
    times = []
    for i in range(runs):
        t = time.perf_counter()
        desk.run('scrot', '-o', os.path.join(folder, f'scrot{i}.png'))
        times.append((time.perf_counter() - t) * 1000)
    return statistics.median(times)


def main():
    runs = int(os.environ.get('QUORVANE_BENCH_RUNS', '7'))
    with Desktop(screen='1920x1080') as desk:
        app = desk.start_program()
        wait_for(app.viewable, 30, what='the window')
        page = app.page
        page.evaluate('document.fonts.ready.then(() => true)')
        # Idle means after the start-up's cue animations have played out.
        wait_for(lambda: page.evaluate('document.getAnimations().length') == 0, 30, what='the page at rest')
        time.sleep(1)
        shown_cpu = idle_cpu(app.proc.pid)
        shown_calls = calls(page)
        page.evaluate(PAINT_JS)
        time.sleep(1)
        painting_calls = calls(page)
        page.evaluate('window.__painting = false')

        captures, scrots = [], []
        have_scrot = shutil.which('scrot') is not None
        for _ in range(runs):
            captures.append(page.evaluate(CAPTURE_JS))
            wait_for(app.viewable, 10, what='the window back')
            if have_scrot:
                scrots.append(scrot_ms(desk, desk.tmp, 1))

        page.evaluate('App.HideToTray()')
        wait_for(lambda: not app.viewable(), 10, what='the window hidden')
        time.sleep(1)
        hidden_cpu = idle_cpu(app.proc.pid)
        hidden_calls = calls(page)
        page.evaluate(QUIT_SOON)
        app.wait_exit()

    print('Idle cost and call latency (1920x1080 Xvfb + Openbox, %.0f s idle windows)' % IDLE_SECONDS)
    print(f'  {"state":<8} {"CPU % of a core":>16} {"seq median":>11} {"seq p95":>9} {"seq max":>9} {"20 at once":>11}')
    rows = (('shown', shown_cpu, shown_calls), ('painting', None, painting_calls), ('hidden', hidden_cpu, hidden_calls))
    for name, cpu, (med, p95, mx, par) in rows:
        cpu_text = '-' if cpu is None else f'{cpu:.1f}%'
        print(f'  {name:<8} {cpu_text:>16} {med:>9.2f}ms {p95:>7.2f}ms {mx:>7.2f}ms {par:>9.2f}ms')
    cap = statistics.median(captures)
    if scrots:
        sc = statistics.median(scrots)
        print(f'  CaptureMonitor(0) from the page, window shown: {cap:.1f} ms; scrot: {sc:.1f} ms; ratio {cap / sc:.2f}')
    else:
        print(f'  CaptureMonitor(0) from the page, window shown: {cap:.1f} ms (scrot not installed)')


if __name__ == '__main__':
    main()
