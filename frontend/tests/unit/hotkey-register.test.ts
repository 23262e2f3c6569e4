import { afterEach, describe, expect, it, vi } from 'vitest';
import { registerCaptureHotkey } from '../../src/hotkey/register';

type G = { window?: unknown; document?: unknown };
const g = globalThis as unknown as G;

afterEach(() => {
  delete g.window;
  delete g.document;
  vi.useRealTimers();
});

/** A page with the given host operation and a toast element whose text the test reads. */
function page(setCaptureHotkey?: (text: string) => Promise<unknown>) {
  const toast = { textContent: '', classList: { remove: vi.fn(), add: vi.fn() } };
  g.window = setCaptureHotkey ? { App: { SetCaptureHotkey: vi.fn(setCaptureHotkey) } } : {};
  g.document = { getElementById: (id: string) => (id === 'toast' ? toast : null) };
  return { toast, op: (g.window as { App?: { SetCaptureHotkey: ReturnType<typeof vi.fn> } }).App?.SetCaptureHotkey };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe('registering the capture hotkey', () => {
  it.each([
    ['the host form, made canonical', 'shift+ctrl+f5', ['Ctrl+Shift+F5']],
    ['an empty answer', '', []],
    ['an answer that is not text', null, []],
  ])('passes on %s', async (_name, answer, want) => {
    const { op, toast } = page(async () => answer);
    const registered = vi.fn();
    registerCaptureHotkey('Ctrl+Shift+F5', registered);
    await settle();
    expect(op).toHaveBeenCalledWith('Ctrl+Shift+F5');
    expect(registered.mock.calls.map((c) => c[0])).toEqual(want);
    expect(toast.textContent).toBe('');
  });

  it('shows the host reason for a refusal and passes nothing on', async () => {
    vi.useFakeTimers();
    const { toast } = page(() => Promise.reject('unsupported function key: F13'));
    const registered = vi.fn();
    registerCaptureHotkey('F13', registered);
    await vi.advanceTimersByTimeAsync(0);
    expect(toast.textContent).toBe('Горячая клавиша: unsupported function key: F13');
    expect(registered).not.toHaveBeenCalled();
  });

  it('does nothing without the host', async () => {
    const { toast } = page();
    const registered = vi.fn();
    registerCaptureHotkey('Ctrl+Shift+S', registered);
    await settle();
    expect(registered).not.toHaveBeenCalled();
    expect(toast.textContent).toBe('');
  });
});
