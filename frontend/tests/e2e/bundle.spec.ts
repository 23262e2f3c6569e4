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

test('the style sheet carries every area inline, in cascade order', async ({ page }) => {
  const css = await readFile(path.join(distDir, 'assets', 'style.css'), 'utf8');
  expect(css).not.toMatch(/@import/i);
  await openPage(page);
  const seen = await page.evaluate(() => {
    const sheets = [...document.styleSheets];
    const names = [...sheets[0].cssRules].map((r) => (r instanceof CSSMediaRule ? `@media ${r.conditionText}` : (r as CSSStyleRule).selectorText ?? ''));
    // One rule from each area, in the order the areas must cascade.
    const marks = ['body[data-theme="light"]', '.hidden', '.window-chrome', '.toolbar', '.region-overlay', '.modal-card', '@media (max-width: 1300px)'];
    return { sheets: sheets.length, at: marks.map((m) => names.indexOf(m)) };
  });
  expect(seen.sheets).toBe(1);
  expect(seen.at.every((i) => i >= 0)).toBe(true);
  expect(seen.at).toEqual([...seen.at].sort((a, b) => a - b));
});
