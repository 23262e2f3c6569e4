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
