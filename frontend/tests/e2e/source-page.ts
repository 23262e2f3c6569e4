// Pages built from source for tests that need the page's own modules: a test entry
// (under tests/e2e/entries/) is bundled with esbuild and served in place of the built
// script, so the page is the real one plus what the entry adds. Style sheets and the page
// itself still come from the built bundle.
import type { Page } from '@playwright/test';
import { build } from 'esbuild';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, pageOrigin, servePage } from './page';

const here = path.dirname(fileURLToPath(import.meta.url));
const bundles = new Map<string, Promise<string>>();

/** The script of a test entry (a file name under entries/), bundled once per worker. */
export function entryScript(entry: string): Promise<string> {
  let script = bundles.get(entry);
  if (!script) {
    script = build({
      entryPoints: [path.join(here, 'entries', entry)],
      bundle: true, format: 'esm', write: false, loader: { '.css': 'empty' }, target: 'es2022',
    }).then((r) => r.outputFiles[0].text);
    bundles.set(entry, script);
  }
  return script;
}

/** Opens the page with the script of `entry` in place of the built one. */
export async function openSourcePage(page: Page, entry: string): Promise<void> {
  const script = await entryScript(entry);
  await servePage(page);
  // Routes added later are matched first.
  await page.route(`${pageOrigin}/assets/index.js`, (route) =>
    route.fulfill({ status: 200, body: script, contentType: 'text/javascript; charset=utf-8' }));
  await page.goto(`${pageOrigin}/index.html`);
  await expect(page.locator('body')).toHaveAttribute('data-ready', 'true');
}

/** A blank page holding the script of `entry` (modules only, no editor). */
export async function openModules(page: Page, entry: string): Promise<void> {
  const script = await entryScript(entry);
  await page.setContent('<!doctype html><meta charset="utf-8"><body></body>');
  await page.addScriptTag({ content: script, type: 'module' });
}
