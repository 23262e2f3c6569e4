import { test, expect, openPage, distDir } from './page';
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';

test('the bundle is one page, one script and one style sheet', async () => {
  const assets = (await readdir(path.join(distDir, 'assets'))).sort();
  expect(assets).toEqual(['index.js', 'style.css']);
  const html = await readFile(path.join(distDir, 'index.html'), 'utf8');
  expect(html).toContain('lang="ru"');
  expect(html).toContain('<title>Quorvane</title>');
});

test('the page starts without a host and reports no script errors', async ({ page }) => {
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await openPage(page);
  expect(await page.evaluate(() => typeof window.App)).toBe('undefined');
  expect(errors).toEqual([]);
});

test('the page sees host doubles installed before its script', async ({ page }) => {
  await openPage(page, { ops: { CanCloseWindow: '() => false' }, shell: true });
  const seen = await page.evaluate(() => [typeof window.App?.CanCloseWindow, typeof window.hostShell?.quit]);
  expect(seen).toEqual(['function', 'function']);
});
