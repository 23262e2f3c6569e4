"""The bridge through the real page: result types, failures, concurrency, large texts and
events, driven against the probe program (the real App plus a few probe operations)."""
import unittest

from harness import ProbeCase, wait_for

# The probe's deterministic text, rebuilt in the page for comparison.
PROBE_TEXT_JS = '''(n) => {
  const a = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  const parts = [];
  for (let i = 0; i < n; i++) parts.push(a[(i * 7 + Math.floor(i / 64)) % 64]);
  return parts.join('');
}'''


class Results(ProbeCase):
    def test_every_result_type_arrives_as_its_json_type(self):
        rows = [
            ('text', 'App.ProbeText(5)', 'AHOVc'),
            ('whole number', 'App.ProbeNumber(-9007199254740991)', -9007199254740991),
            ('boolean', 'App.ProbeNot(true)', False),
            ('record', 'App.ProbeRecord()', {'name': 'рекорд', 'size': 42, 'flag': True}),
            ('optional record present', 'App.ProbeOptional(true)', {'name': 'there', 'size': 1, 'flag': False}),
            ('optional record absent', 'App.ProbeOptional(false)', None),
            ('list of records', 'App.ProbeList(2)',
             [{'name': 'item0', 'size': 0, 'flag': True}, {'name': 'item1', 'size': 1, 'flag': False}]),
            ('empty list', 'App.ProbeList(0)', []),
            ('no result', 'App.ProbeNothing()', None),
            ('an operation of the App', 'App.CanCloseWindow()', False),
        ]
        for label, call, want in rows:
            with self.subTest(label):
                self.assertEqual(self.page.settle(call), ('ok', want))

    def test_failures_reject_with_the_plain_error_text(self):
        rows = [
            ('failing operation', 'App.ProbeFail("disk full")', 'probe failed: disk full'),
            ('missing argument', 'App.ProbeNumber()', 'bad arguments for ProbeNumber: expected 1 argument, got 0'),
            ('text for a number', 'App.ProbeNumber("12")',
             'bad arguments for ProbeNumber: argument 1 must be a whole number, got text'),
            ('fraction', 'App.ProbeNumber(2.5)',
             'bad arguments for ProbeNumber: argument 1 must be a whole number, got the number 2.5'),
            ('undefined', 'App.ProbeNot(undefined)',
             'bad arguments for ProbeNot: argument 1 must be true or false, got null'),
            ('too many', 'App.HideToTray(1)', 'bad arguments for HideToTray: expected 0 arguments, got 1'),
        ]
        for label, call, text in rows:
            with self.subTest(label):
                self.assertEqual(self.page.settle(call), ('rejected', text))
        # A rejection is a plain string, not an Error object.
        self.assertEqual(self.page.evaluate('App.ProbeFail("x").catch((e) => typeof e)'), 'string')

    def test_the_page_sees_exactly_the_offered_operations(self):
        names = self.page.evaluate('Object.keys(window.App)')
        self.assertIn('QuitApplication', names)
        self.assertIn('ProbeText', names)
        self.assertEqual(len(names), len(set(names)))
        self.assertEqual(self.page.evaluate('Object.keys(window.hostShell).sort()'),
                         ['minimise', 'onHostEvent', 'openURL', 'quit', 'toggleMaximise'])


class Concurrency(ProbeCase):
    def test_a_slow_call_does_not_hold_up_a_fast_one(self):
        order = self.page.evaluate('''(async () => {
            const order = [];
            const slow = App.ProbeSleep(1500).then(() => order.push('slow'));
            const fast = App.ProbeSleep(10).then(() => order.push('fast'));
            await Promise.all([slow, fast]);
            return order;
        })()''')
        self.assertEqual(order, ['fast', 'slow'])

    def test_a_quick_call_settles_behind_200_waiting_calls_and_their_threads_stay_bounded(self):
        # 200 waiting calls held at a gate: they end only when the page opens it, so however
        # slowly a loaded machine's channel brings them (seconds, at times), the quick call
        # after them can only settle if it did not wait for any of them.
        self.page.settle('App.ProbeGate(false)')
        got = self.page.evaluate('''(async () => {
            const held = [];
            for (let i = 0; i < 200; i++) held.push(App.ProbeHold(30000));
            const started = performance.now();
            const heldMeanwhile = await App.ProbeHeld();
            const quickMs = performance.now() - started;
            await App.ProbeGate(true);
            const released = await Promise.all(held);
            return {heldMeanwhile, quickMs, released};
        })()''')
        # Every held call was let through by the gate, none ran out of time: the quick call
        # answered while they were all still held.
        self.assertEqual(got['released'], [True] * 200, f"the quick call took {got['quickMs']:.0f} ms")
        # Calls past the waiting threads' bound queue instead of each taking a thread.
        self.assertGreater(got['heldMeanwhile'], 0)
        self.assertLess(got['heldMeanwhile'], 200)


class LargeTexts(ProbeCase):
    def test_a_15_mb_result_arrives_intact(self):
        n = 15 * 1024 * 1024
        same = self.page.evaluate(f'''(async () => {{
            const expected = ({PROBE_TEXT_JS})({n});
            const got = await App.ProbeText({n});
            return typeof got === 'string' && got.length === expected.length && got === expected;
        }})()''')
        self.assertIs(same, True)

    def test_a_15_mb_argument_arrives_intact(self):
        n = 15 * 1024 * 1024
        got = self.page.evaluate(f'''(async () => {{
            const text = ({PROBE_TEXT_JS})({n});
            let hash = 0;
            for (let i = 0; i < text.length; i++) hash = (hash * 31 + text.charCodeAt(i)) % 1000000007;
            const r = await App.ProbeMeasure(text);
            return [r.size === text.length, r.name === 'measure:' + hash];
        }})()''')
        self.assertEqual(got, [True, True])

    def test_a_large_list_of_records_arrives_intact(self):
        got = self.page.evaluate('App.ProbeList(5000).then((l) => [l.length, l[4999].name, l[4998].flag])')
        self.assertEqual(got, [5000, 'item4999', True])


class Events(ProbeCase):
    def test_events_reach_every_subscriber_and_earlier_ones_are_lost(self):
        self.page.settle('App.ProbeEmit("probe-early")')
        self.page.evaluate('''window.__seen = [];
            hostShell.onHostEvent("probe-early", () => __seen.push("early"));
            hostShell.onHostEvent("probe-ping", () => __seen.push("a"));
            hostShell.onHostEvent("probe-ping", () => __seen.push("b"));
            true''')
        self.page.settle('App.ProbeEmit("probe-ping")')
        self.page.settle('App.ProbeEmit("probe-ping")')
        wait_for(lambda: len(self.page.evaluate('__seen')) >= 4, 5, what='the events')
        self.page.evaluate('new Promise((r) => setTimeout(r, 300))')
        self.assertEqual(self.page.evaluate('__seen'), ['a', 'b', 'a', 'b'])


if __name__ == '__main__':
    unittest.main()
