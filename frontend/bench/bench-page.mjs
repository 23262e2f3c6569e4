// The benchmark page in headless Chromium: the built page (style sheet, markup) with its
// script replaced by the benchmark's (editor-bench-page.ts: the whole page plus a handle on
// its editor), served under a fixed origin through request routing.
import { chromium } from '@playwright/test';
import { build } from 'esbuild';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const origin = 'http://quorvane.test';

/** The benchmark page's script, bundled. */
export async function benchScript() {
  const bundle = await build({
    entryPoints: [path.join(here, 'editor-bench-page.ts')],
    bundle: true, format: 'esm', write: false, loader: { '.css': 'empty' }, target: 'es2022',
  });
  return bundle.outputFiles[0].text;
}

/** Debian's Chromium, headless, with `args` besides the sandbox switched off. */
export function launchChromium(args = []) {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    args: ['--no-sandbox', ...args],
  });
}

/** A new 1440×900 page of `browser` showing the built page of `pageDir` with `script`. */
export async function openBenchPage(browser, pageDir, script) {
  const page = await browser.newPage({ viewport: { width: 1440, height: 900 } });
  await page.route(`${origin}/**`, async (route) => {
    const rel = new URL(route.request().url()).pathname.slice(1) || 'index.html';
    if (rel === 'assets/index.js') return route.fulfill({ body: script, contentType: 'text/javascript' });
    try {
      const body = await readFile(path.join(pageDir, rel));
      const type = rel.endsWith('.html') ? 'text/html' : rel.endsWith('.css') ? 'text/css' : 'application/octet-stream';
      return route.fulfill({ body, contentType: type });
    } catch {
      return route.fulfill({ status: 404 });
    }
  });
  await page.goto(`${origin}/index.html`);
  await page.waitForFunction(() => window.__editorBench !== undefined);
  return page;
}
