import { test, expect, openPage, hostCallNames } from './page';
import type { Page } from '@playwright/test';

// A CheckUpdate double whose answers the test hands out: each call waits in
// window.__checks until `answer(page, i, outcome)` settles it.
const pendingCheck = `() => new Promise((resolve, reject) => {
  (window.__checks ??= []).push({ resolve, reject });
})`;

type Outcome = { value: unknown } | { error: unknown };

async function answer(page: Page, index: number, outcome: Outcome): Promise<void> {
  await page.waitForFunction((i) => ((window as unknown as { __checks?: unknown[] }).__checks?.length ?? 0) > i, index);
  await page.evaluate(
    ({ i, o }) => {
      const c = (window as unknown as { __checks: Array<{ resolve(v: unknown): void; reject(e: unknown): void }> })
        .__checks[i];
      if ('value' in o) c.resolve(o.value);
      else c.reject(o.error === '__Error__' ? new Error('broken pipe') : o.error);
    },
    { i: index, o: outcome },
  );
}

async function openSettings(page: Page): Promise<void> {
  await page.click('#settingsBtn');
  await expect(page.locator('#settingsModal')).toBeVisible();
}

const area = (page: Page) => page.locator('#updateResult');

const plainOutcomes: Array<[string, Outcome, string]> = [
  ['up to date', { value: { newer: false, latest_version: '1.0.1', changelog: '', download_url: '' } }, 'У вас последняя версия.'],
  ['no result', { value: null }, 'Не удалось проверить обновления.'],
  [
    'a host failure (its bare text)',
    { error: 'GET "https://updates.quorvane.app/api/v1/update/check?product=quorvane&version=1.0.1": timed out after 15 s' },
    'Ошибка проверки обновлений: GET "https://updates.quorvane.app/api/v1/update/check?product=quorvane&version=1.0.1": timed out after 15 s',
  ],
  ['a failure with a message', { error: '__Error__' }, 'Ошибка проверки обновлений: broken pipe'],
  ['a failure with markup in it', { error: '<b>503</b> & co' }, 'Ошибка проверки обновлений: <b>503</b> & co'],
];

for (const [name, outcome, text] of plainOutcomes) {
  test(`update check: ${name} shows "${text}"`, async ({ page }) => {
    await openPage(page, { ops: { CheckUpdate: pendingCheck } });
    await openSettings(page);
    await expect(area(page)).toBeHidden();
    await page.click('#checkUpdateBtn');
    await expect(area(page)).toBeVisible();
    await expect(area(page)).toHaveText('Проверяем обновления…');
    await answer(page, 0, outcome);
    await expect(area(page)).toHaveText(text);
    await expect(area(page).locator('*')).toHaveCount(0);
  });
}

test('update check: a newer version without notes shows the version line and the button, no notes block', async ({ page }) => {
  await openPage(page, { ops: { CheckUpdate: pendingCheck }, shell: true });
  await openSettings(page);
  await page.click('#checkUpdateBtn');
  await answer(page, 0, { value: { newer: true, latest_version: '1.2.0', changelog: '', download_url: 'https://quorvane.app/get' } });
  const children = area(page).locator(':scope > *');
  await expect(children).toHaveCount(2);
  await expect(children.nth(0)).toHaveText('Доступна версия 1.2.0.');
  await expect(children.nth(0).locator('b')).toHaveText('1.2.0');
  await expect(area(page).locator('.update-changelog')).toHaveCount(0);
  const button = children.nth(1);
  await expect(button).toHaveAttribute('id', 'downloadUpdateBtn');
  await expect(button).toHaveAttribute('class', 'btn btn-primary');
  await expect(button).toHaveText('Скачать');
  await button.click();
  const opened = await page.evaluate(() => (window as unknown as { __shellCalls: Array<{ name: string; args: unknown[] }> }).__shellCalls);
  expect(opened).toEqual([{ name: 'openURL', args: ['https://quorvane.app/get'] }]);
});

test('update check: markup in the version and the notes shows as literal characters', async ({ page }) => {
  const version = '2.0 <img src=x onerror="window.__injected=1">';
  const notes = '<script>window.__injected=2</script>\n  • fixed <b>bold</b> & "quotes" \'too\'\n\nend';
  await openPage(page, { ops: { CheckUpdate: pendingCheck }, shell: true });
  await openSettings(page);
  await page.click('#checkUpdateBtn');
  await answer(page, 0, { value: { newer: true, latest_version: version, changelog: notes, download_url: '' } });
  await expect(area(page).locator('b').first()).toHaveText(version);
  const changelog = area(page).locator('.update-changelog');
  await expect(changelog).toHaveCount(1);
  expect(await changelog.evaluate((el) => el.textContent)).toBe(notes);
  expect(await changelog.evaluate((el) => getComputedStyle(el).whiteSpace)).toBe('pre-wrap');
  await expect(area(page).locator('img, script, b b')).toHaveCount(0);
  // Notes come between the version line and the button.
  await expect(area(page).locator(':scope > *').nth(1)).toHaveClass('update-changelog');
  await expect(area(page).locator(':scope > *').nth(2)).toHaveAttribute('id', 'downloadUpdateBtn');
  // With an empty address the button does nothing.
  await page.click('#downloadUpdateBtn');
  expect(await page.evaluate(() => (window as unknown as { __shellCalls: unknown[] }).__shellCalls)).toEqual([]);
  expect(await page.evaluate(() => (window as unknown as { __injected?: number }).__injected)).toBeUndefined();
});

test('update check: without the host the check yields nothing', async ({ page }) => {
  await openPage(page);
  await openSettings(page);
  await page.click('#checkUpdateBtn');
  await expect(area(page)).toHaveText('Не удалось проверить обновления.');
});

test('update check: nothing happens on a page without the result area', async ({ page }) => {
  await openPage(page, { ops: { CheckUpdate: pendingCheck } });
  await openSettings(page);
  await page.evaluate(() => document.getElementById('updateResult')?.remove());
  await page.click('#checkUpdateBtn');
  await page.evaluate(() => new Promise((r) => setTimeout(r, 100)));
  expect(await hostCallNames(page)).not.toContain('CheckUpdate');
});

// Two quick clicks run two checks; each answer replaces the area as it arrives, so whichever
// arrives last stays.
for (const [order, last] of [
  [[0, 1], 'second'],
  [[1, 0], 'first'],
] as const) {
  test(`update check: two quick clicks answered in the order ${order.join(', ')} leave the ${last} answer`, async ({ page }) => {
    await openPage(page, { ops: { CheckUpdate: pendingCheck } });
    await openSettings(page);
    await page.click('#checkUpdateBtn');
    await page.click('#checkUpdateBtn');
    const outcomes: Outcome[] = [
      { value: { newer: false, latest_version: '1.0.1', changelog: '', download_url: '' } },
      { value: { newer: true, latest_version: '9.9.9', changelog: '', download_url: '' } },
    ];
    await answer(page, order[0], outcomes[order[0]]);
    await answer(page, order[1], outcomes[order[1]]);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 50)));
    await expect(area(page)).toHaveText(last === 'second' ? 'Доступна версия 9.9.9.Скачать' : 'У вас последняя версия.');
    expect((await hostCallNames(page)).filter((n) => n === 'CheckUpdate')).toHaveLength(2);
  });
}

test('update check: the result stays when the dialog closes and opens again', async ({ page }) => {
  await openPage(page, { ops: { CheckUpdate: pendingCheck } });
  await openSettings(page);
  await page.click('#checkUpdateBtn');
  await answer(page, 0, { value: { newer: false } });
  await expect(area(page)).toHaveText('У вас последняя версия.');
  await page.click('#closeSettingsBtn');
  await expect(page.locator('#settingsModal')).toBeHidden();
  await openSettings(page);
  await expect(area(page)).toBeVisible();
  await expect(area(page)).toHaveText('У вас последняя версия.');
});
