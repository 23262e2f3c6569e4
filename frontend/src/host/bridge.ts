// The page's only door to the desktop program. Everything else in the page goes through
// these helpers, so the page runs unchanged in a plain browser (no host) and in tests
// (host doubles installed before the page script).
import type { AppApi, HostEventName, HostShell } from './types';

export type OpName = keyof AppApi;

/** The bound operation, or undefined when the page runs without the host or it lacks it. */
export function hostOp<K extends OpName>(name: K): AppApi[K] | undefined {
  const op = window.App?.[name];
  return typeof op === 'function' ? (op.bind(window.App) as AppApi[K]) : undefined;
}

export function hasHostOp(name: OpName): boolean {
  return hostOp(name) !== undefined;
}

/**
 * Calls a bound operation if the host offers it. Without it the call counts as done and
 * resolves with undefined. A host failure rejects with the host's error text.
 */
export async function callHost<K extends OpName>(
  name: K,
  ...args: Parameters<AppApi[K]>
): Promise<Awaited<ReturnType<AppApi[K]>> | undefined> {
  const op = hostOp(name) as ((...a: Parameters<AppApi[K]>) => ReturnType<AppApi[K]>) | undefined;
  if (!op) return undefined;
  return (await op(...args)) as Awaited<ReturnType<AppApi[K]>>;
}

/** Text of a rejection: the host rejects with a plain string; anything else is described. */
export function errorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

function shell(): HostShell | undefined {
  return window.hostShell;
}

export function onHostEvent(name: HostEventName, handler: () => void): void {
  shell()?.onHostEvent(name, handler);
}

export function minimiseWindow(): void {
  shell()?.minimise();
}

export function toggleMaximise(): void {
  shell()?.toggleMaximise();
}

export function requestQuit(): void {
  shell()?.quit();
}

export function openURL(url: string): void {
  shell()?.openURL(url);
}
