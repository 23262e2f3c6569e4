// The page's decorative animations play on their cues and then rest: an idle page repaints
// nothing, a hidden one stops at once, and reduced motion plays nothing.
import type { Page } from '@playwright/test';
import { test, expect, openPage, type HostDouble } from './page';

const oneDisplay: HostDouble = {
  shell: true,
  ops: {
    PrepareCapture: '() => null',
    ListMonitors: '() => [{index: 0, x: 0, y: 0, width: 64, height: 40, label: "Экран 1"}]',
    CaptureMonitor: `() => {
      const c = document.createElement('canvas');
      c.width = 64; c.height = 40;
      c.getContext('2d').fillRect(0, 0, 64, 40);
      return c.toDataURL('image/png').split(',')[1];
    }`,
    ShowMainWindow: '() => null',
  },
};

/**
 * Every running keyframe animation (hover transitions are short and left out): its element
 * (with the pseudo-element) and its iteration count.
 */
async function running(page: Page): Promise<Array<{ target: string; iterations: number }>> {
  return page.evaluate(() =>
    document.getAnimations().filter((a) => a instanceof CSSAnimation).map((a) => {
      const effect = a.effect as KeyframeEffect;
      const el = effect.target as Element;
      const target = (el.id ? `#${el.id}` : `.${el.classList[0]}`) + (effect.pseudoElement ?? '');
      return { target, iterations: effect.getComputedTiming().iterations ?? 0 };
    }),
  );
}

/** Runs every animation to its end, as time would. */
async function finishAll(page: Page): Promise<void> {
  await page.evaluate(() => document.getAnimations().forEach((a) => a.finish()));
}

async function playing(page: Page): Promise<string[]> {
  return page.evaluate(() => [...document.querySelectorAll('.motion-play')].map((el) => el.id || el.classList[0]));
}

async function capture(page: Page): Promise<void> {
  await page.click('#captureBtn');
  await page.keyboard.press('Enter');
  await expect(page.locator('#toast')).toHaveText('Снимок готов', { timeout: 10_000 });
}

test('each cue plays its animations a few times and then everything rests', async ({ page }) => {
  await openPage(page, oneDisplay);
  const cues: Array<[string, () => Promise<void>, string[]]> = [
    ['start-up', async () => {}, ['.brand-title', '.brand-maker']],
    ['pointer over the name', () => page.hover('.brand-title'), ['.brand-title', '.brand-maker']],
    ['about dialog', () => page.click('#aboutBtn'), ['.maker-name']],
    ['capture', () => capture(page), ['#copyBtn', '#copyBtn::after']],
  ];
  for (const [cue, act, expected] of cues) {
    await finishAll(page);
    await expect.poll(() => running(page), { message: `${cue}: nothing left over` }).toEqual([]);
    if (cue === 'capture') await page.locator('#aboutCloseBtn').click();
    await act();
    // The start-up cue has already been run to its end; play it again the way the window's
    // showing does.
    if (cue === 'start-up') await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    const now = await running(page);
    expect(now.map((a) => a.target).sort(), cue).toEqual([...expected].sort());
    for (const a of now) {
      expect(Number.isFinite(a.iterations), `${cue}: ${a.target} ends`).toBe(true);
      expect(a.iterations, `${cue}: ${a.target}`).toBeGreaterThan(1);
    }
    await finishAll(page);
    await expect.poll(() => playing(page), { message: `${cue}: the cue class goes` }).toEqual([]);
    await expect.poll(() => running(page)).toEqual([]);
  }
});

test('a hidden page stops its animations and a shown one plays the name again', async ({ page }) => {
  await openPage(page);
  await finishAll(page);
  await page.hover('.brand-title');
  expect(await playing(page)).toEqual(['brand-title', 'brand-maker']);
  const setHidden = (hidden: boolean) =>
    page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
  await setHidden(true);
  expect(await playing(page)).toEqual([]);
  expect(await running(page)).toEqual([]);
  await setHidden(false);
  expect((await running(page)).map((a) => a.target).sort()).toEqual(['.brand-maker', '.brand-title']);
});

test('with reduced motion nothing plays and no cue class stays behind', async ({ page }) => {
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await openPage(page, oneDisplay);
  await page.hover('.brand-title');
  await page.click('#aboutBtn');
  await page.locator('#aboutCloseBtn').click();
  await capture(page);
  expect(await running(page)).toEqual([]);
  expect(await playing(page)).toEqual([]);
});

test('the copy button rests with its shine out of sight and its glow at the lowest', async ({ page }) => {
  await openPage(page, oneDisplay);
  await finishAll(page);
  const look = await page.evaluate(() => {
    const btn = document.getElementById('copyBtn')!;
    const shine = getComputedStyle(btn, '::after');
    const b = btn.getBoundingClientRect();
    return { shadow: getComputedStyle(btn).boxShadow, shineLeft: parseFloat(shine.left), width: b.width };
  });
  expect(look.shadow).toBe('rgba(251, 191, 36, 0.35) 0px 0px 4px 0px');
  expect(look.shineLeft).toBeLessThan(-0.5 * look.width);
});
