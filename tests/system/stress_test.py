"""Many bound calls at once through the real page: 1,000 overlapping calls of every kind (quick
ones, slow ones, large results, large arguments, rejections and eight whole-display captures)
while the window is hidden and shown again and again. Every promise settles with the value its
call must give, nothing stays parked afterwards, the host process stays within its memory
bound, and once the burst is over it gives the memory back."""
import time
import unittest

from harness import Desktop, wait_for

# The host process's peak resident memory during the run. At rest the program holds about
# 280 MB; the run has up to ~100 MB of large results and arguments in flight at once, each
# held several times on its way (JSON, UTF-16 text, the parked copy), and eight captures
# encoding at the same time. Measured peaks were 416-1014 MB, higher the busier the machine
# (more results wait at once).
PEAK_RSS_BOUND_MB = 1536
# Once every call has settled, resident memory is back within this much of its level before
# the run in at most SETTLE_S seconds (the host keeps a few picture buffers for a while).
AFTER_RSS_MARGIN_MB = 150
SETTLE_S = 30

CALLS = 1000
CAPTURES = 8

# Builds the calls in the page, starts them all in one go and reports every promise's fate.
# The page keeps its report in window.__stress, so the test reads how far it got even when
# some promise never settles.
STRESS_JS = '''(async ({calls, captures}) => {
  const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const probeChar = (i) => alphabet[(i * 7 + Math.floor(i / 64)) % 64];
  const probeText = (n) => { const p = []; for (let i = 0; i < n; i++) p.push(probeChar(i)); return p.join(''); };
  const hash = (s) => { let h = 0; for (let i = 0; i < s.length; i++) h = (h * 31 + s.charCodeAt(i)) % 1000000007; return h; };
  const pngSize = (b64) => {
    const head = atob(b64.slice(0, 32));
    const at = (i) => (head.charCodeAt(i) << 24 | head.charCodeAt(i + 1) << 16 | head.charCodeAt(i + 2) << 8 | head.charCodeAt(i + 3)) >>> 0;
    return head.slice(1, 4) === 'PNG' ? [at(16), at(20)] : null;
  };
  const argument = probeText(300000);
  const argumentHash = hash(argument);
  const kinds = [];
  const captureEvery = Math.floor(calls / captures);
  for (let i = 0; i < calls; i++) {
    if (i % captureEvery === 0 && kinds.filter((k) => k === 'capture').length < captures) kinds.push('capture');
    else kinds.push(['quick', 'quick', 'slow', 'large', 'quick', 'fail', 'badArgs', 'measure', 'quick', 'slow'][i % 10]);
  }
  const make = {
    quick: (i) => [App.ProbeNumber(i), (ok, v) => ok && v === i],
    slow: (i) => [App.ProbeSleep(100 + (i % 7) * 100), (ok, v) => ok && v === 100 + (i % 7) * 100],
    large: (i) => {
      const n = 200000 + (i % 5) * 150000;
      return [App.ProbeText(n), (ok, v) => ok && v.length === n && [0, 1, n >> 1, n - 1].every((k) => v[k] === probeChar(k))];
    },
    fail: (i) => [App.ProbeFail('cause ' + i), (ok, v) => !ok && v === 'probe failed: cause ' + i],
    badArgs: () => [App.ProbeNumber('twelve'),
      (ok, v) => !ok && v === 'bad arguments for ProbeNumber: argument 1 must be a whole number, got text'],
    measure: () => [App.ProbeMeasure(argument),
      (ok, v) => ok && v.size === argument.length && v.name === 'measure:' + argumentHash],
    capture: () => [App.CaptureMonitor(0), (ok, v) => { const s = ok && pngSize(v); return !!s && s[0] === 1920 && s[1] === 1080; }],
  };
  const started = performance.now();
  const fates = kinds.map((kind, i) => {
    const [promise, check] = make[kind](i);
    const t0 = performance.now();
    return promise.then((v) => [true, v], (e) => [false, e]).then(([ok, v]) => {
      const right = check(ok, v);
      return {kind, right, ms: performance.now() - t0,
              what: right ? '' : `${kind} #${i}: ${ok ? 'resolved' : 'rejected'} with ${String(JSON.stringify(v)).slice(0, 120)}`};
    });
  });
  const byKind = {};
  const report = window.__stress = {started: kinds.length, settled: 0, wrong: [], byKind, done: false};
  for (const f of fates) f.then((r) => {
    report.settled++;
    const k = byKind[r.kind] ??= {count: 0, wrong: 0, maxMs: 0};
    k.count++; k.maxMs = Math.max(k.maxMs, Math.round(r.ms));
    if (!r.right) { k.wrong++; if (report.wrong.length < 10) report.wrong.push(r.what); }
  });
  // Meanwhile the window hides and shows, every 250 ms, until every call has settled.
  const toggles = report.toggles = {hides: 0, shows: 0, wrong: []};
  const toggled = [];
  const toggle = () => {
    const hide = toggles.hides === toggles.shows;
    const count = hide ? 'hides' : 'shows';
    toggles[count]++;
    toggled.push((hide ? App.HideToTray() : App.ShowMainWindow()).then(
      (v) => { if (v !== null && v !== undefined) toggles.wrong.push(`${count}: ${v}`); },
      (e) => { toggles.wrong.push(`${count}: rejected with ${e}`); }));
  };
  // A hide and a show go out at once, among the calls, however quickly these settle.
  toggle(); toggle();
  const toggler = setInterval(toggle, 250);
  await Promise.all(fates);
  report.elapsedMs = Math.round(performance.now() - started);
  clearInterval(toggler);
  await Promise.all(toggled);
  await App.ShowMainWindow();
  report.done = true;
})'''


def memory_mb(pid, field):
    with open(f'/proc/{pid}/status') as f:
        for line in f:
            if line.startswith(field + ':'):
                return int(line.split()[1]) / 1024
    raise KeyError(field)


class Stress(unittest.TestCase):
    def test_a_thousand_overlapping_calls_while_the_window_hides_and_shows(self):
        with Desktop(screen='1920x1080') as desk:
            app = desk.start_program('quorvane_probe')
            page = app.page
            wait_for(app.viewable, 30, what='the window')
            pid = app.proc.pid
            before = memory_mb(pid, 'VmRSS')

            page.evaluate(f'void {STRESS_JS}({{calls: {CALLS}, captures: {CAPTURES}}}), true')
            # Each call's promise gets four minutes at most (the machine may be busy).
            try:
                wait_for(lambda: page.evaluate('window.__stress.done'), 240, 1, 'every call settled')
            finally:
                report = page.evaluate('window.__stress')
            peak = memory_mb(pid, 'VmHWM')
            settled_at = time.monotonic()
            after = memory_mb(pid, 'VmRSS')
            while after > before + AFTER_RSS_MARGIN_MB and time.monotonic() - settled_at < SETTLE_S:
                time.sleep(0.5)
                after = memory_mb(pid, 'VmRSS')
            given_back_s = time.monotonic() - settled_at

            print(f"\n{report['settled']} of {report['started']} settled in {report['elapsedMs']} ms; "
                  f"{report['toggles']['hides']} hides and {report['toggles']['shows']} shows; host memory before {before:.0f} MB, peak {peak:.0f} MB, "
                  f"{after:.0f} MB {given_back_s:.1f} s after")
            for kind, k in sorted(report['byKind'].items()):
                print(f"  {kind:8} {k['count']:4} calls, slowest {k['maxMs']} ms")

            self.assertEqual(report['started'], CALLS)
            self.assertEqual(report['settled'], CALLS, 'some promises never settled')
            self.assertEqual(report['wrong'], [])
            self.assertEqual(report['byKind']['capture']['count'], CAPTURES)
            self.assertGreaterEqual(report['toggles']['shows'], 1, 'the window was hidden and shown while calls ran')
            self.assertEqual(report['toggles']['wrong'], [])
            self.assertEqual(page.settle('App.ProbeParkedCount()'), ('ok', 0), 'results left parked')
            self.assertLess(peak, PEAK_RSS_BOUND_MB, 'peak resident memory of the host process')
            self.assertLessEqual(after, before + AFTER_RSS_MARGIN_MB,
                                 f'resident memory {SETTLE_S} s after the burst, against {before:.0f} MB before it')

            # A quick call still answers afterwards.
            self.assertEqual(page.settle('App.ProbeNumber(7)'), ('ok', 7))
            self.assertTrue(app.alive())


if __name__ == '__main__':
    unittest.main()
