import { test, expect, openPage } from './page';

// Texts of the page as the user reads them (whitespace collapsed).
const texts: Array<[string, string]> = [
  ['.window-title', 'Quorvane'],
  ['#winMinBtn', '-'],
  ['#winMaxBtn', '□'],
  ['#winCloseBtn', '×'],
  ['.brand-logo', 'QV'],
  ['.brand-title', 'Quorvane'],
  ['.brand-maker', 'Tarnwell Tools'],
  ['#captureBtn', 'Захват экрана'],
  ['#undoBtn', 'Назад'],
  ['#redoBtn', 'Вперёд'],
  ['#clearBtn', 'Очистить слой'],
  ['#historyBtn', 'История'],
  ['label:has(#uploadInput)', 'Загрузить'],
  ['#saveBtn', 'Сохранить'],
  ['#settingsBtn', 'Настройки'],
  ['#trayBtn', 'В трей'],
  ['#copyBtn', 'Копировать в буфер'],
  ['[data-tool="select"]', 'Курсор'],
  ['[data-tool="arrow"] .tool-label', 'Стрелка'],
  ['[data-tool="line"] .tool-label', 'Линия'],
  ['[data-tool="rect"] .tool-label', 'Прямоуг.'],
  ['[data-tool="ellipse"] .tool-label', 'Эллипс'],
  ['[data-tool="marker"] .tool-label', 'Маркер'],
  ['[data-tool="blur"] .tool-label', 'Размытие'],
  ['[data-tool="step"] .tool-label', 'Шаг'],
  ['[data-tool="smile"] .tool-label', 'Смайл'],
  ['[data-tool="crop"] .tool-label', 'Обрезка'],
  ['[data-tool="text"] .tool-label', 'Текст'],
  ['.smile-group .tool-group-title', 'Набор смайлов'],
  ['#aboutBtn', 'О программе'],
  ['#hint', 'Нажмите "Захват экрана" или загрузите изображение.'],
  ['.status-hint', 'Масштаб: Ctrl + колёсико мыши · в буфер копируется видимая область холста (изображение и PNG для вставки на рабочий стол)'],
  ['.status-hint .key', 'Ctrl'],
  ['#quitBtn', 'Выход'],
  ['#settingsModal h2', 'Настройки'],
  ['label:has(#themeSelect) .field-label', 'Тема'],
  ['#themeSelect', 'Neo DarkCrystal LightMidnight BlueSunset NeonForest GlassRoyal AmethystGraphite Pro'],
  ['label:has(#formatSelect) .field-label', 'Формат по умолчанию'],
  ['#formatSelect', 'PNGJPGWEBP'],
  ['label:has(#qualityInput) .field-label', 'Качество JPG/WEBP (0.1 - 1.0)'],
  ['label:has(#afterCaptureSelect) .field-label', 'Поведение после захвата'],
  ['#afterCaptureSelect', 'Открыть редакторСразу копироватьСразу сохранить'],
  ['label:has(#nameTemplate) .field-label', 'Автоимя файла'],
  ['label:has(#autocopyCheck)', 'Автокопирование после захвата'],
  ['label:has(#hotkeyInput) .field-label', 'Горячая клавиша захвата (в приложении)'],
  ['#checkUpdateBtn', 'Проверить обновления'],
  ['#saveSettingsBtn', 'Сохранить'],
  ['#closeSettingsBtn', 'Закрыть'],
  ['#aboutModal h2', 'О программе'],
  ['#aboutModal p:nth-of-type(1)', 'Quorvane — офлайн инструмент для захвата экрана и быстрых аннотаций.'],
  ['#aboutModal p:nth-of-type(1) b', 'Quorvane'],
  ['#aboutModal p:nth-of-type(2) b', 'Функции:'],
  ['.about-dev', 'Разработчик: Tarnwell'],
  ['.maker-name', 'Tarnwell'],
  ['#aboutCloseBtn', 'Закрыть'],
  ['#textModal h2', 'Добавить текст'],
  ['#textModal .modal-hint', 'Введите подпись для изображения. Можно использовать несколько строк.'],
  ['#textModalCancel', 'Отмена'],
  ['#textModalOk', 'Добавить'],
  ['#monitorModal h2', 'Выберите экран'],
  ['#monitorModal .modal-hint', 'Обнаружено несколько дисплеев. Укажите, какой снимать и как: целиком или выделив область.'],
  ['#monitorCancel', 'Отмена'],
  ['#captureModeModal h2', 'Как снимать?'],
  ['#captureModeModal .modal-hint', 'Снимок экрана уже сделан — выберите, что с ним делать.'],
  ['#modeFullBtn', 'Весь экраноткрыть снимок целиком'],
  ['#modeRegionBtn', 'Выбрать областьвыделить прямоугольник мышью'],
  ['#modeCancel', 'Отмена'],
  ['#regionHint', 'Выделите область мышью · Enter — подтвердить · Esc — отмена · Двойной клик — весь экран'],
  ['#historyModal h2', 'История снимков'],
  ['#historyModal .modal-hint', 'Последние 20 снимков. Нажмите на снимок, чтобы открыть его в редакторе.'],
  ['#historyEmpty', 'Снимков пока нет.'],
  ['#historyClear', 'Очистить историю'],
  ['#historyClose', 'Закрыть'],
  ['#ctxEdit', 'Редактировать'],
  ['#ctxDuplicate', 'Дублировать'],
  ['#ctxDelete', 'Удалить'],
  ['#insFillWrap', 'Заливка'],
  ['#insFontFamily', 'SansSerifMonoSegoe UIArialTimesTrebuchetVerdanaCourierGeorgia'],
  ['#insBold', 'B'],
  ['#insItalic', 'I'],
  ['#insUnderline', 'U'],
];

// Attributes: accessible labels, tooltips, ranges, start values.
const attrs: Array<[string, string, string]> = [
  ['#winMinBtn', 'aria-label', 'Свернуть'],
  ['#winMaxBtn', 'aria-label', 'Развернуть'],
  ['#winCloseBtn', 'aria-label', 'Закрыть'],
  ['#quitBtn', 'title', 'Закрыть программу'],
  ['#uploadInput', 'accept', 'image/*'],
  ['#colorPicker', 'value', '#ff4d4f'],
  ['#sizeRange', 'min', '1'],
  ['#sizeRange', 'max', '30'],
  ['#sizeRange', 'value', '4'],
  ['#qualityInput', 'min', '0.1'],
  ['#qualityInput', 'max', '1'],
  ['#qualityInput', 'step', '0.1'],
  ['#qualityInput', 'value', '0.9'],
  ['#nameTemplate', 'value', 'screenshot_YYYY-MM-DD_HH-mm-ss'],
  ['#hotkeyInput', 'value', 'Ctrl+Shift+S'],
  ['#textModalInput', 'maxlength', '500'],
  ['#textModalInput', 'placeholder', 'Например: Важно проверить этот участок...'],
  ['#insColor', 'title', 'Цвет'],
  ['#insSize', 'min', '1'],
  ['#insSize', 'max', '40'],
  ['#insSize', 'value', '4'],
  ['#insSize', 'title', 'Размер'],
  ['#insOpacity', 'min', '0'],
  ['#insOpacity', 'max', '100'],
  ['#insOpacity', 'value', '100'],
  ['#insOpacity', 'title', 'Прозрачность'],
  ['#insTextSize', 'min', '10'],
  ['#insTextSize', 'max', '220'],
  ['#insTextSize', 'value', '24'],
  ['#insTextSize', 'title', 'Размер текста'],
  ['#insFontFamily', 'title', 'Шрифт'],
  ['#insBold', 'title', 'Жирный'],
  ['#insItalic', 'title', 'Курсив'],
  ['#insUnderline', 'title', 'Подчеркивание'],
  ['#insEmoji', 'title', 'Эмодзи'],
];

const startHidden = [
  'settingsModal', 'aboutModal', 'textModal', 'toast', 'monitorModal', 'captureModeModal',
  'regionOverlay', 'regionSize', 'historyModal', 'historyEmpty', 'contextMenu', 'shapeInspector',
  'textInlineEditor', 'smilePanel', 'updateResult', 'colorPicker', 'sizeRange', 'uploadInput',
];

test('the page has every element with its texts, labels, ranges and start state', async ({ page }) => {
  await openPage(page);
  const seen = await page.evaluate(
    ({ texts, attrs, startHidden }) => {
      const norm = (s: string | null | undefined) => (s ?? '').replace(/\s+/g, ' ').trim();
      const textOf = (sel: string) => {
        const el = document.querySelector(sel);
        if (!el) return `<missing ${sel}>`;
        if (el instanceof HTMLSelectElement) return [...el.options].map((o) => o.text).join('');
        return norm(el.textContent);
      };
      return {
        texts: texts.map(([sel]) => [sel, textOf(sel)]),
        attrs: attrs.map(([sel, name]) => [sel, name, document.querySelector(sel)?.getAttribute(name) ?? null]),
        hidden: startHidden.filter((id) => !document.getElementById(id)?.classList.contains('hidden')),
        themeValues: [...document.querySelectorAll<HTMLOptionElement>('#themeSelect option')].map((o) => o.value),
        formatValues: [...document.querySelectorAll<HTMLOptionElement>('#formatSelect option')].map((o) => o.value),
        afterValues: [...document.querySelectorAll<HTMLOptionElement>('#afterCaptureSelect option')].map((o) => o.value),
        fontValues: [...document.querySelectorAll<HTMLOptionElement>('#insFontFamily option')].map((o) => o.value),
        tools: [...document.querySelectorAll<HTMLElement>('#toolbar .tool')].map((b) => [
          b.dataset.tool,
          b.classList.contains('active'),
          b.querySelector('.tool-shortcut')?.getAttribute('data-tool-shortcut') ?? null,
        ]),
        lang: document.documentElement.lang,
        title: document.title,
      };
    },
    { texts, attrs, startHidden },
  );
  // Texts written in `texts` pieces that the table joins (select options) compare as written.
  expect(seen.texts).toEqual(texts);
  expect(seen.attrs).toEqual(attrs);
  expect(seen.hidden).toEqual([]);
  expect(seen.themeValues).toEqual(['dark', 'light', 'midnight', 'sunset', 'forest', 'royal', 'graphite']);
  expect(seen.formatValues).toEqual(['png', 'jpeg', 'webp']);
  expect(seen.afterValues).toEqual(['editor', 'copy', 'save']);
  // The values are CSS family texts, quotes included, as the canvas font uses them.
  expect(seen.fontValues).toEqual(['sans-serif', 'serif', 'monospace', "'Segoe UI'", "'Arial'", "'Times New Roman'", "'Trebuchet MS'", "'Verdana'", "'Courier New'", "'Georgia'"]);
  expect(seen.tools).toEqual([
    ['select', true, null],
    ['arrow', false, 'arrow'],
    ['line', false, 'line'],
    ['rect', false, 'rect'],
    ['ellipse', false, 'ellipse'],
    ['marker', false, 'marker'],
    ['blur', false, 'blur'],
    ['step', false, 'step'],
    ['smile', false, 'smile'],
    ['crop', false, 'crop'],
    ['text', false, 'text'],
  ]);
  expect(seen.lang).toBe('ru');
  expect(seen.title).toBe('Quorvane');
});

test('every id the other parts of the page look up exists exactly once', async ({ page }) => {
  await openPage(page);
  const ids = [
    'winMinBtn', 'winMaxBtn', 'winCloseBtn', 'captureBtn', 'undoBtn', 'redoBtn', 'clearBtn', 'historyBtn',
    'uploadInput', 'saveBtn', 'settingsBtn', 'trayBtn', 'toolbar', 'copyBtn', 'smilePanel', 'colorPicker',
    'sizeRange', 'aboutBtn', 'canvasWrap', 'canvasScrollArea', 'hint', 'canvasScrollFill', 'canvas',
    'statusbar', 'statusMain', 'quitBtn', 'settingsModal', 'themeSelect', 'formatSelect', 'qualityInput',
    'afterCaptureSelect', 'nameTemplate', 'autocopyCheck', 'hotkeyInput', 'checkUpdateBtn', 'updateResult',
    'saveSettingsBtn', 'closeSettingsBtn', 'aboutModal', 'aboutCloseBtn', 'textModal', 'textModalInput',
    'textModalCancel', 'textModalOk', 'toast', 'monitorModal', 'monitorList', 'monitorCancel',
    'captureModeModal', 'modeFullBtn', 'modeRegionBtn', 'modeCancel', 'regionOverlay', 'regionCanvas',
    'regionHint', 'regionSize', 'historyModal', 'historyList', 'historyEmpty', 'historyClear', 'historyClose',
    'contextMenu', 'ctxEdit', 'ctxDuplicate', 'ctxDelete', 'shapeInspector', 'insColor', 'insSize',
    'insOpacity', 'insFillWrap', 'insFill', 'insTextSize', 'insFontFamily', 'insBold', 'insItalic',
    'insUnderline', 'insEmoji', 'textInlineEditor',
  ];
  const counts = await page.evaluate((ids) => ids.filter((id) => document.querySelectorAll(`[id="${id}"]`).length !== 1), ids);
  expect(counts).toEqual([]);
  const classes = await page.evaluate(() => ({
    topbar: document.querySelector('header')?.className,
    workspace: document.querySelector('main')?.className,
    chrome: !!document.querySelector('.window-chrome'),
    closeExtra: document.getElementById('winCloseBtn')?.className,
    canvasWrap: document.getElementById('canvasWrap')?.className,
    editor: document.getElementById('textInlineEditor')?.className,
  }));
  expect(classes).toEqual({
    topbar: 'topbar',
    workspace: 'workspace',
    chrome: true,
    closeExtra: 'win-btn win-close',
    canvasWrap: 'canvas-wrap',
    editor: 'text-inline-editor hidden',
  });
});

const themes: Array<[string, string, string]> = [
  ['dark', 'rgb(18, 19, 26)', 'rgb(95, 140, 255)'],
  ['light', 'rgb(243, 245, 251)', 'rgb(46, 107, 255)'],
  ['midnight', 'rgb(11, 18, 32)', 'rgb(79, 140, 255)'],
  ['sunset', 'rgb(27, 18, 22)', 'rgb(255, 95, 145)'],
  ['forest', 'rgb(16, 26, 22)', 'rgb(56, 211, 159)'],
  ['royal', 'rgb(21, 18, 38)', 'rgb(139, 103, 255)'],
  ['graphite', 'rgb(21, 24, 29)', 'rgb(88, 181, 255)'],
  ['no-such-theme', 'rgb(18, 19, 26)', 'rgb(95, 140, 255)'],
];

test('each theme colours the page background and the accent; unknown names fall back to dark', async ({ page }) => {
  await openPage(page);
  const seen = await page.evaluate((names) => {
    const primary = document.getElementById('captureBtn')!;
    return names.map((name) => {
      document.body.setAttribute('data-theme', name);
      return [name, getComputedStyle(document.body).backgroundColor, getComputedStyle(primary).backgroundColor];
    });
  }, themes.map(([n]) => n));
  expect(seen).toEqual(themes);
});

test('the layout narrows at 1300 and at 980 page pixels', async ({ page }) => {
  await openPage(page);
  const measure = () =>
    page.evaluate(() => {
      // Pairs of controls whose boxes intersect (text hidden under another button).
      const overlaps = (els: Element[]) => {
        const boxes = els.map((e) => [e, e.getBoundingClientRect()] as const).filter(([, b]) => b.width > 0);
        const bad: string[] = [];
        for (let i = 0; i < boxes.length; i++)
          for (let j = i + 1; j < boxes.length; j++) {
            const [ea, a] = boxes[i];
            const [eb, b] = boxes[j];
            if (ea.contains(eb) || eb.contains(ea)) continue;
            if (a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5)
              bad.push(`${ea.textContent?.trim()} / ${eb.textContent?.trim()}`);
          }
        return bad;
      };
      const cols = (el: Element | null) => getComputedStyle(el!).gridTemplateColumns.split(' ').length;
      const r = (id: string) => document.getElementById(id)!.getBoundingClientRect();
      const groups = [...document.querySelectorAll('.topbar-group')].map((g) => g.getBoundingClientRect().left);
      return {
        topbarCols: cols(document.querySelector('.topbar')),
        workspaceCols: cols(document.querySelector('.workspace')),
        groupsLeftAligned: groups.every((x) => Math.abs(x - groups[0]) < 1),
        toolsBelowCanvas: r('toolbar').top >= r('canvasWrap').bottom,
        toolsLeftOfCanvas: r('toolbar').right <= r('canvasWrap').left,
        pageScrolls: document.scrollingElement!.scrollHeight > window.innerHeight + 1,
        overlapping: overlaps([...document.querySelectorAll('.topbar .btn, .topbar .brand, #toolbar > *, #toolbar .tool')]),
      };
    });
  const wide = { topbarCols: 3, workspaceCols: 2, groupsLeftAligned: false, toolsBelowCanvas: false, toolsLeftOfCanvas: true, pageScrolls: false, overlapping: [] };
  for (const width of [1920, 1440, 1301]) {
    await page.setViewportSize({ width, height: 900 });
    expect(await measure(), `${width} wide`).toEqual(wide);
  }
  await page.setViewportSize({ width: 1300, height: 900 });
  expect(await measure()).toEqual({ ...wide, topbarCols: 1, groupsLeftAligned: true });
  for (const width of [980, 960, 700]) {
    await page.setViewportSize({ width, height: 900 });
    expect(await measure(), `${width} wide`).toEqual({ ...wide, topbarCols: 1, workspaceCols: 1, groupsLeftAligned: true, toolsBelowCanvas: true, toolsLeftOfCanvas: false });
  }
});

test('layers stack in their order and the drag areas are marked for the host', async ({ page }) => {
  await openPage(page);
  const seen = await page.evaluate(() => {
    const z = (sel: string) => getComputedStyle(document.querySelector(sel)!).zIndex;
    const drag = (sel: string) => getComputedStyle(document.querySelector(sel)!).getPropertyValue('--quorvane-drag').trim();
    return {
      z: ['#hint', '#contextMenu', '#shapeInspector', '#textInlineEditor', '#regionOverlay', '#toast'].map(z),
      modals: [...document.querySelectorAll('.modal')].map((m) => getComputedStyle(m).zIndex),
      drag: ['.window-chrome', '.window-title', '#winMinBtn', '#winMaxBtn', '#winCloseBtn', '#regionOverlay', '#regionCanvas', '.topbar'].map(drag),
      overflow: [getComputedStyle(document.documentElement).overflow, getComputedStyle(document.body).overflow],
    };
  });
  expect(seen).toEqual({
    z: ['2', '1000', '1001', '1002', '2900', 'auto'],
    modals: ['3000', '3000', '3000', '3000', '3000', '3000', '3000'],
    drag: ['drag', 'drag', 'no-drag', 'no-drag', 'no-drag', 'no-drag', 'no-drag', ''],
    overflow: ['hidden', 'hidden'],
  });
});

test('a modal shown over the page is centred and keeps its contents when hidden again', async ({ page }) => {
  await openPage(page);
  await page.evaluate(() => document.getElementById('textModal')!.classList.remove('hidden'));
  await page.fill('#textModalInput', 'строка');
  const box = await page.locator('#textModal .modal-card').boundingBox();
  const vp = page.viewportSize()!;
  expect(Math.abs(box!.x + box!.width / 2 - vp.width / 2)).toBeLessThan(2);
  expect(Math.abs(box!.y + box!.height / 2 - vp.height / 2)).toBeLessThan(2);
  expect(box!.width).toBe(560);
  await expect(page.locator('#textModal')).toHaveCSS('background-color', 'rgba(0, 0, 0, 0.533)');
  await page.evaluate(() => document.getElementById('textModal')!.classList.add('hidden'));
  await expect(page.locator('#textModal')).toBeHidden();
  expect(await page.inputValue('#textModalInput')).toBe('строка');
});
