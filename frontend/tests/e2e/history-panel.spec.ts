// The history panel against doubles of the host's history store: listing, reopening a shot
// in the editor, clearing, and the page without the host.
import type { Page } from '@playwright/test';
import {
  test, expect, openPage, setHistory, hostCallNames, historyOps, type HistoryRecord, type HistoryState,
} from './page';

const RED = { w: 64, h: 40, colour: '#d02020' };
const BLUE = { w: 48, h: 30, colour: '#2040d0' };

/** Three shots as the host lists them, newest first: thumbnails, a missing one, no time. */
const SHOTS: HistoryRecord[] = [
  { file: 'shot_2026-01-05_14-03-09_1.png', label: '05.01.2026 14:03:09', thumb: RED },
  { file: 'shot_2026-01-05_14-03-09.png', label: '05.01.2026 14:03:09', thumb: null },
  { file: 'shot_2025-12-31_23-59-59.png', label: '', thumb: BLUE },
];

async function openHistory(page: Page, state: HistoryState): Promise<void> {
  await openPage(page, { ops: historyOps });
  await setHistory(page, state);
  await page.click('#historyBtn');
}

const modal = (page: Page) => page.locator('#historyModal');
const items = (page: Page) => page.locator('#historyList > .history-item');
const toast = (page: Page) => page.locator('#toast');

async function canvasSize(page: Page): Promise<[number, number]> {
  return page.evaluate(() => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    return [c.width, c.height] as [number, number];
  });
}

/** Red, green and blue of the editor picture's centre pixel. */
async function canvasCentre(page: Page): Promise<number[]> {
  return page.evaluate(() => {
    const c = document.getElementById('canvas') as HTMLCanvasElement;
    return Array.from(c.getContext('2d')!.getImageData(c.width >> 1, c.height >> 1, 1, 1).data.slice(0, 3));
  });
}

test.describe('opening the panel', () => {
  test('without the host it only says so and stays closed', async ({ page }) => {
    await openPage(page);
    await page.click('#historyBtn');
    await expect(toast(page)).toHaveText('История доступна только в desktop-сборке');
    await expect(modal(page)).toBeHidden();
  });

  test('an empty history shows the empty state; only "Закрыть" closes the panel', async ({ page }) => {
    await openHistory(page, { shots: [] });
    await expect(modal(page)).toBeVisible();
    await expect(page.locator('#historyEmpty')).toBeVisible();
    await expect(page.locator('#historyEmpty')).toHaveText('Снимков пока нет.');
    await expect(items(page)).toHaveCount(0);
    await page.keyboard.press('Escape');
    await page.mouse.click(5, 5); // the backdrop
    await expect(modal(page)).toBeVisible();
    await page.click('#historyClose');
    await expect(modal(page)).toBeHidden();
  });

  test('items come in the host order, with a thumbnail only when there is one and the file name for a missing time', async ({ page }) => {
    await openHistory(page, { shots: SHOTS });
    await expect(items(page)).toHaveCount(3);
    await expect(page.locator('#historyEmpty')).toBeHidden();
    const shown = await items(page).evaluateAll((buttons) =>
      buttons.map((b) => ({
        type: b.getAttribute('type'),
        label: b.querySelector('.history-label')?.textContent,
        images: Array.from(b.querySelectorAll('img')).map((img) => ({
          alt: img.alt,
          png: img.src.startsWith('data:image/png;base64,iVBOR'),
          width: img.naturalWidth,
          lastChild: b.lastElementChild?.className,
        })),
      })),
    );
    expect(shown).toEqual([
      { type: 'button', label: '05.01.2026 14:03:09', images: [{ alt: '05.01.2026 14:03:09', png: true, width: RED.w, lastChild: 'history-label' }] },
      { type: 'button', label: '05.01.2026 14:03:09', images: [] },
      { type: 'button', label: 'shot_2025-12-31_23-59-59.png', images: [{ alt: 'shot_2025-12-31_23-59-59.png', png: true, width: BLUE.w, lastChild: 'history-label' }] },
    ]);
  });

  test('a failed listing is reported and leaves the panel open, empty and without the empty state', async ({ page }) => {
    await openHistory(page, { shots: [], listError: 'прочитать историю: open history: permission denied' });
    await expect(toast(page)).toHaveText('История: прочитать историю: open history: permission denied');
    await expect(modal(page)).toBeVisible();
    await expect(items(page)).toHaveCount(0);
    await expect(page.locator('#historyEmpty')).toBeHidden();
  });

  test('the list is built afresh at each opening: a new capture stands at the top, nothing twice', async ({ page }) => {
    await openHistory(page, { shots: SHOTS.slice(1) });
    await expect(items(page)).toHaveCount(2);
    await page.click('#historyClose');
    await setHistory(page, { shots: SHOTS });
    await page.click('#historyBtn');
    await expect(items(page)).toHaveCount(3);
    await expect(items(page).first().locator('.history-label')).toHaveText(SHOTS[0].label);
    await expect(items(page).first().locator('img')).toHaveCount(1);
  });
});

test.describe('opening a shot', () => {
  test('a click loads that shot into the editor at its full size and closes the panel', async ({ page }) => {
    await openHistory(page, { shots: SHOTS, pictures: { [SHOTS[2].file]: { w: 300, h: 200, colour: '#20a040' } } });
    await items(page).nth(2).click();
    await expect(toast(page)).toHaveText('Снимок из истории открыт');
    await expect(modal(page)).toBeHidden();
    expect(await canvasSize(page)).toEqual([300, 200]);
    expect(await canvasCentre(page)).toEqual([0x20, 0xa0, 0x40]);
    const calls = await page.evaluate(() =>
      (window as unknown as { __hostCalls: Array<{ name: string; args: unknown[] }> }).__hostCalls,
    );
    expect(calls).toEqual([
      { name: 'ListHistoryShots', args: [] },
      { name: 'LoadHistoryShot', args: [SHOTS[2].file] },
    ]);
  });

  test('a shot deleted behind the program\'s back is reported with the host\'s text; the panel stays', async ({ page }) => {
    const error = `прочитать снимок: open /x/history/${SHOTS[0].file}: no such file or directory`;
    await openHistory(page, { shots: SHOTS, loadError: error });
    await items(page).first().click();
    await expect(toast(page)).toHaveText('Не удалось открыть: ' + error);
    await expect(modal(page)).toBeVisible();
  });

  test('a picture that does not decode closes the panel, is reported and leaves the editor\'s document', async ({ page }) => {
    await openHistory(page, {
      shots: SHOTS,
      pictures: { [SHOTS[0].file]: { w: 120, h: 90, colour: '#d02020' }, [SHOTS[1].file]: 'bm90IGEgcGljdHVyZQ==' },
    });
    await items(page).first().click();
    await expect(toast(page)).toHaveText('Снимок из истории открыт');
    await page.click('#historyBtn');
    await items(page).nth(1).click();
    await expect(toast(page)).toHaveText('Не удалось открыть: Не удалось загрузить снимок');
    await expect(modal(page)).toBeHidden();
    expect(await canvasSize(page)).toEqual([120, 90]);
    expect(await canvasCentre(page)).toEqual([0xd0, 0x20, 0x20]);
  });

  test('an empty answer keeps the panel open and says nothing', async ({ page }) => {
    await openHistory(page, { shots: SHOTS, pictures: {} });
    await items(page).first().click();
    await expect.poll(() => hostCallNames(page)).toEqual(['ListHistoryShots', 'LoadHistoryShot']);
    await page.waitForTimeout(200);
    await expect(modal(page)).toBeVisible();
    await expect(toast(page)).toBeHidden();
  });
});

test.describe('clearing', () => {
  /** Clicks "Очистить историю", answers the confirmation box and returns its question. */
  async function clearAnswering(page: Page, agree: boolean): Promise<{ type: string; question: string }> {
    // The box blocks the click until it is answered, so the answer is set up first.
    const asked = new Promise<{ type: string; question: string }>((resolve) => {
      page.once('dialog', (box) => {
        resolve({ type: box.type(), question: box.message() });
        void (agree ? box.accept() : box.dismiss());
      });
    });
    await page.click('#historyClear');
    return asked;
  }

  test('once confirmed, the history is cleared and listed again: the panel shows the empty state', async ({ page }) => {
    await openHistory(page, { shots: SHOTS });
    await expect(items(page)).toHaveCount(3);
    expect(await clearAnswering(page, true)).toEqual({
      type: 'confirm', question: 'Удалить все снимки из истории? Действие необратимо.',
    });
    await expect(toast(page)).toHaveText('История очищена');
    await expect(modal(page)).toBeVisible();
    await expect(items(page)).toHaveCount(0);
    await expect(page.locator('#historyEmpty')).toBeVisible();
    expect(await hostCallNames(page)).toEqual(['ListHistoryShots', 'ClearHistory', 'ListHistoryShots']);
  });

  test('declining changes nothing and calls nothing', async ({ page }) => {
    await openHistory(page, { shots: SHOTS });
    await expect(items(page)).toHaveCount(3);
    await clearAnswering(page, false);
    await page.waitForTimeout(200);
    await expect(items(page)).toHaveCount(3);
    await expect(toast(page)).toBeHidden();
    expect(await hostCallNames(page)).toEqual(['ListHistoryShots']);
  });

  test('a failed clearing is reported and the list stays as it was', async ({ page }) => {
    await openHistory(page, { shots: SHOTS, clearError: 'прочитать историю: open history: input/output error' });
    await expect(items(page)).toHaveCount(3);
    await clearAnswering(page, true);
    await expect(toast(page)).toHaveText('Не удалось очистить: прочитать историю: open history: input/output error');
    await expect(items(page)).toHaveCount(3);
    expect(await hostCallNames(page)).toEqual(['ListHistoryShots', 'ClearHistory']);
  });
});

test.describe('the grid', () => {
  const twenty: HistoryRecord[] = Array.from({ length: 20 }, (_, i) => ({
    file: `shot_2026-01-05_14-${String(59 - i).padStart(2, '0')}-09.png`,
    label: `05.01.2026 14:${String(59 - i).padStart(2, '0')}:09`,
    // A tall thumbnail among wide ones, and some without any.
    thumb: i % 4 === 2 ? null : i === 1 ? { w: 200, h: 360, colour: '#2040d0' } : { w: 360, h: 202, colour: '#d02020' },
  }));

  for (const [width, height] of [[1440, 900], [560, 520]] as const) {
    test(`${width}×${height}: columns of at least 180 px, thumbnails 104 px high across the item, the list scrolls beyond 60 % of the window`, async ({ page }) => {
      await page.setViewportSize({ width, height });
      await openHistory(page, { shots: twenty });
      await expect(items(page)).toHaveCount(20);
      const layout = await page.evaluate(() => {
        const list = document.getElementById('historyList')!;
        const buttons = Array.from(list.querySelectorAll<HTMLElement>('.history-item'));
        const lefts = new Set(buttons.map((b) => Math.round(b.getBoundingClientRect().left)));
        const images = Array.from(list.querySelectorAll('img')).map((img) => {
          const r = img.getBoundingClientRect();
          const item = img.parentElement!;
          const inner = item.clientWidth - parseFloat(getComputedStyle(item).paddingLeft) * 2;
          return { height: r.height, fillsWidth: Math.abs(r.width - inner) < 1, fit: getComputedStyle(img).objectFit };
        });
        const rows = buttons.map((b) => Math.round(b.getBoundingClientRect().height));
        return {
          columns: lefts.size,
          narrowest: Math.min(...buttons.map((b) => b.getBoundingClientRect().width)),
          images,
          sameHeight: new Set(rows).size === 1,
          listHeight: list.getBoundingClientRect().height,
          scrolls: list.scrollHeight > list.clientHeight,
        };
      });
      expect(layout.columns).toBe(width === 1440 ? 4 : 2);
      expect(layout.narrowest).toBeGreaterThanOrEqual(180);
      expect(layout.images).toHaveLength(15);
      for (const img of layout.images) expect(img).toEqual({ height: 104, fillsWidth: true, fit: 'cover' });
      expect(layout.sameHeight).toBe(true);
      expect(layout.listHeight).toBeLessThanOrEqual(height * 0.6 + 0.5);
      expect(layout.scrolls).toBe(true);
    });
  }
});
