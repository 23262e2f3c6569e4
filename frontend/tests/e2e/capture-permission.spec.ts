// The desktop's screenshot permission in the capture flow, against host doubles: the status
// line while the desktop asks the user, and a kept refusal explained with a way to take it back.
import type { Page } from '@playwright/test';
import { test, expect, openPage, type HostDouble } from './page';

const ASKED = 'Рабочий стол спрашивает, можно ли программе делать снимки экрана: ответьте «Разрешить» в его окне';
const REFUSED = 'capture failed: рабочий стол запретил программам снимки экрана и запомнил этот ответ';

/** A 64×40 display whose capture the test decides; the kept answer in window.__kept. */
function host(capture: string, displays = 1, extra: Record<string, string> = {}): HostDouble {
  const list = Array.from({ length: displays }, (_, index) => ({
    index, x: index * 64, y: 0, width: 64, height: 40, label: `Экран ${index + 1}`,
  }));
  return {
    shell: true,
    ops: {
      PrepareCapture: '() => null',
      ListMonitors: `() => ${JSON.stringify(list)}`,
      CaptureMonitor: capture,
      ShowMainWindow: '() => null',
      ScreenshotPermission: '() => window.__kept',
      AskScreenshotPermissionAgain: '() => { window.__kept = "unanswered"; return null; }',
      ...extra,
    },
  };
}

/** A picture answer, or the refusal while window.__kept is 'refused'. */
const CAPTURE = `(i) => {
  if (window.__kept === 'refused') return Promise.reject(${JSON.stringify(REFUSED)});
  const c = document.createElement('canvas');
  c.width = 64; c.height = 40;
  return c.toDataURL('image/png').split(',')[1];
}`;

async function calls(page: Page): Promise<string[]> {
  return page.evaluate(() =>
    (window as unknown as { __hostCalls: Array<{ name: string }> }).__hostCalls.map((c) => c.name),
  );
}

async function keep(page: Page, answer: string): Promise<void> {
  await page.evaluate((a) => ((window as unknown as { __kept: string }).__kept = a), answer);
}

test('while the desktop asks, the status line says so; afterwards it is as it was', async ({ page }) => {
  // The desktop asks, and the user answers a moment later.
  const asking = `(i) => { window.__emitHostEvent('capture-permission-asked');
    return new Promise((r) => { window.__answer = () => r((${CAPTURE})(i)); }); }`;
  await openPage(page, host(asking));
  const before = await page.locator('#statusMain').textContent();
  await page.click('#captureBtn');
  await expect(page.locator('#statusMain')).toHaveText(ASKED);
  await expect(page.locator('#captureModeModal')).toHaveClass(/hidden/);
  await page.evaluate(() => (window as unknown as { __answer: () => void }).__answer());
  await expect(page.locator('#captureModeModal')).not.toHaveClass(/hidden/);
  await expect(page.locator('#statusMain')).toHaveText(before ?? '');
});

test.describe('a refusal the desktop keeps', () => {
  for (const displays of [1, 2]) {
    test(`with ${displays} display(s) is explained, and asking again takes it back and captures`, async ({ page }) => {
      await openPage(page, host(CAPTURE, displays));
      await keep(page, 'refused');
      await page.click('#captureBtn');
      await expect(page.locator('#capturePermissionModal')).not.toHaveClass(/hidden/);
      await expect(page.locator('#permissionAskAgainBtn')).toBeFocused();
      await expect(page.locator('#monitorModal')).toHaveClass(/hidden/);
      await expect(page.locator('#toast')).toHaveClass(/hidden/);
      expect(await calls(page)).toContain('ShowMainWindow');

      await page.click('#permissionAskAgainBtn');
      await expect(page.locator('#capturePermissionModal')).toHaveClass(/hidden/);
      // Taken back, then a new capture from the start, with the window hidden again.
      const made = await calls(page);
      const again = made.indexOf('AskScreenshotPermissionAgain');
      expect(again).toBeGreaterThan(0);
      await expect(page.locator(displays === 1 ? '#captureModeModal' : '#monitorModal')).not.toHaveClass(/hidden/);
      expect((await calls(page)).slice(again + 1, again + 3)).toEqual(['PrepareCapture', 'ListMonitors']);
    });
  }

  test('closing the explanation leaves things as they are', async ({ page }) => {
    await openPage(page, host(CAPTURE));
    await keep(page, 'refused');
    await page.click('#captureBtn');
    await page.click('#permissionCloseBtn');
    await expect(page.locator('#capturePermissionModal')).toHaveClass(/hidden/);
    expect(await calls(page)).not.toContain('AskScreenshotPermissionAgain');
  });

  test('a failure to take it back is a toast, and nothing is captured', async ({ page }) => {
    await openPage(page, host(CAPTURE, 1, { AskScreenshotPermissionAgain: '() => Promise.reject("хранилище не ответило")' }));
    await keep(page, 'refused');
    await page.click('#captureBtn');
    await page.click('#permissionAskAgainBtn');
    await expect(page.locator('#toast')).toHaveText('Не удалось сбросить запрет: хранилище не ответило');
    expect((await calls(page)).filter((c) => c === 'PrepareCapture')).toHaveLength(1);
  });
});

test('any other failure is the toast it always was', async ({ page }) => {
  for (const kept of ['unanswered', 'allowed', '']) {
    await openPage(page, host(`() => Promise.reject('capture failed: рабочий стол не ответил на запрос снимка экрана за 5 с')`));
    await keep(page, kept);
    await page.click('#captureBtn');
    await expect(page.locator('#toast')).toHaveText('Ошибка: capture failed: рабочий стол не ответил на запрос снимка экрана за 5 с');
    await expect(page.locator('#capturePermissionModal')).toHaveClass(/hidden/);
  }
});
