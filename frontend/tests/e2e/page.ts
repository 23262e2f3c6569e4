// Test harness for the built page: serves dist/ under a fixed origin through request
// routing (no server process) and installs doubles of the host before the page script.
import { test as base, expect, type Page } from '@playwright/test';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const distDir = process.env.QUORVANE_PAGE_OUT
  ? path.resolve(process.env.QUORVANE_PAGE_OUT)
  : path.resolve(here, '../../dist');
export const pageOrigin = 'http://quorvane.test';

const mime: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

export async function servePage(page: Page): Promise<void> {
  await page.route(`${pageOrigin}/**`, async (route) => {
    const url = new URL(route.request().url());
    const rel = url.pathname === '/' ? 'index.html' : decodeURIComponent(url.pathname.slice(1));
    const file = path.resolve(distDir, rel);
    if (!file.startsWith(distDir + path.sep)) return route.fulfill({ status: 403 });
    try {
      const body = await readFile(file);
      await route.fulfill({ status: 200, body, contentType: mime[path.extname(file)] ?? 'application/octet-stream' });
    } catch {
      await route.fulfill({ status: 404 });
    }
  });
}

/**
 * Host double description. `ops` maps an operation name to the source of a JS function
 * (string) that the double runs in the page; each call is recorded in window.__hostCalls.
 * `shell` true installs a hostShell double that records requests in window.__shellCalls and
 * lets a test fire host events with window.__emitHostEvent(name).
 */
export interface HostDouble {
  ops?: Record<string, string>;
  shell?: boolean;
}

export async function installHost(page: Page, host: HostDouble): Promise<void> {
  await page.addInitScript(
    ({ ops, shell }) => {
      const w = window as unknown as Record<string, unknown>;
      const calls: Array<{ name: string; args: unknown[] }> = [];
      w.__hostCalls = calls;
      if (ops) {
        const app: Record<string, (...a: unknown[]) => Promise<unknown>> = {};
        for (const [name, src] of Object.entries(ops)) {
          // eslint-disable-next-line no-new-func
          const fn = new Function(`return (${src});`)() as (...a: unknown[]) => unknown;
          app[name] = async (...args: unknown[]) => {
            calls.push({ name, args });
            return await fn(...args);
          };
        }
        w.App = app;
      }
      if (shell) {
        const shellCalls: Array<{ name: string; args: unknown[] }> = [];
        const handlers = new Map<string, Array<() => void>>();
        w.__shellCalls = shellCalls;
        w.__emitHostEvent = (name: string) => (handlers.get(name) ?? []).forEach((h) => h());
        const record = (name: string) => (...args: unknown[]) => { shellCalls.push({ name, args }); };
        w.hostShell = {
          onHostEvent: (name: string, h: () => void) => {
            handlers.set(name, [...(handlers.get(name) ?? []), h]);
          },
          minimise: record('minimise'),
          toggleMaximise: record('toggleMaximise'),
          quit: record('quit'),
          openURL: record('openURL'),
        };
      }
    },
    { ops: host.ops ?? null, shell: host.shell ?? false },
  );
}

/** Opens the built page, optionally with host doubles. */
export async function openPage(page: Page, host?: HostDouble): Promise<void> {
  await servePage(page);
  if (host) await installHost(page, host);
  await page.goto(`${pageOrigin}/index.html`);
  await expect(page.locator('body')).toHaveAttribute('data-ready', 'true');
}

export const test = base;
export { expect };

/**
 * The history store's operations as doubles over `window.__history`, a state a test sets
 * with `setHistory` after the page has opened. Failures reject with the host's plain text.
 */
export const historyOps: Record<string, string> = {
  ListHistoryShots: `() => {
    const h = window.__history;
    if (h.listError) throw h.listError;
    return h.shots;
  }`,
  LoadHistoryShot: `(file) => {
    const h = window.__history;
    if (h.loadError) throw h.loadError;
    return h.pictures[file] ?? '';
  }`,
  ClearHistory: `() => {
    const h = window.__history;
    if (h.clearError) throw h.clearError;
    h.shots = [];
    return null;
  }`,
};

/** A picture the history double holds: a w×h PNG of one colour, made in the page. */
export interface HistoryPicture {
  w: number;
  h: number;
  colour: string;
}

/** One listed shot; `thumb` null lists it without a thumbnail. */
export interface HistoryRecord {
  file: string;
  label: string;
  thumb: HistoryPicture | null;
}

export interface HistoryState {
  shots: HistoryRecord[];
  /** What LoadHistoryShot answers per file: a picture, or raw base64 text as it stands. */
  pictures?: Record<string, HistoryPicture | string>;
  listError?: string;
  loadError?: string;
  clearError?: string;
}

/** Replaces the history double's state; pictures and thumbnails become base64 PNG text. */
export async function setHistory(page: Page, state: HistoryState): Promise<void> {
  await page.evaluate((s) => {
    const png = (p: { w: number; h: number; colour: string }) => {
      const c = document.createElement('canvas');
      c.width = p.w;
      c.height = p.h;
      const g = c.getContext('2d')!;
      g.fillStyle = p.colour;
      g.fillRect(0, 0, p.w, p.h);
      return c.toDataURL('image/png').split(',')[1];
    };
    const pictures: Record<string, string> = {};
    for (const [file, p] of Object.entries(s.pictures ?? {})) pictures[file] = typeof p === 'string' ? p : png(p);
    (window as unknown as { __history: unknown }).__history = {
      shots: s.shots.map((r) => ({ file: r.file, label: r.label, thumb: r.thumb ? png(r.thumb) : '' })),
      pictures,
      listError: s.listError,
      loadError: s.loadError,
      clearError: s.clearError,
    };
  }, state);
}

/** The names of the host operations called so far, in order. */
export async function hostCallNames(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (window as unknown as { __hostCalls: Array<{ name: string }> }).__hostCalls.map((c) => c.name),
  );
}
