import { afterEach, describe, expect, it, vi } from 'vitest';
import { callHost, errorText, hasHostOp, requestQuit } from '../../src/host/bridge';

type W = { App?: unknown; hostShell?: unknown };
const g = globalThis as unknown as { window?: W };

afterEach(() => {
  delete g.window;
});

describe('bridge without a host', () => {
  it('skips calls and shell requests', async () => {
    g.window = {};
    expect(hasHostOp('ListMonitors')).toBe(false);
    await expect(callHost('ListMonitors')).resolves.toBeUndefined();
    expect(() => requestQuit()).not.toThrow();
  });
});

describe('bridge with a host', () => {
  it('passes arguments and results through', async () => {
    const CaptureMonitor = vi.fn(async (i: number) => `png${i}`);
    g.window = { App: { CaptureMonitor } };
    await expect(callHost('CaptureMonitor', 2)).resolves.toBe('png2');
    expect(CaptureMonitor).toHaveBeenCalledWith(2);
  });

  it('rejects with the host text unchanged', async () => {
    g.window = { App: { SetCaptureHotkey: async () => Promise.reject('unknown modifier: Foo') } };
    const reason = await callHost('SetCaptureHotkey', 'Foo+S').catch((e: unknown) => e);
    expect(errorText(reason)).toBe('unknown modifier: Foo');
  });

  it('ignores a non-function entry', async () => {
    g.window = { App: { HideToTray: 'nope' } };
    expect(hasHostOp('HideToTray')).toBe(false);
  });
});
