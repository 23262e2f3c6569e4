import { afterEach, describe, expect, it, vi } from 'vitest';
import { addToHistory } from '../../src/history/add';
import { shotItemContent } from '../../src/history/item';
import { createHistoryPanel, type HistoryView } from '../../src/history/panel';
import type { HistoryShot } from '../../src/host/types';

const g = globalThis as unknown as { window?: { App?: unknown } };

afterEach(() => {
  delete g.window;
  vi.restoreAllMocks();
});

/** A promise with its settling functions, to hold a host answer back. */
function held<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => { resolve = res; reject = rej; });
  return { promise, resolve, reject };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('addToHistory', () => {
  it('asks the host at once and returns without waiting for it', () => {
    const answer = held<string>();
    const AddHistoryShot = vi.fn(() => answer.promise);
    g.window = { App: { AddHistoryShot } };
    expect(addToHistory('iVBORw0KGgo=')).toBeUndefined();
    expect(AddHistoryShot).toHaveBeenCalledWith('iVBORw0KGgo=');
  });

  it.each([
    ['a rejection', () => Promise.reject('записать снимок: disk full'), 'записать снимок: disk full'],
    ['a throw', () => { throw new Error('bridge gone'); }, 'bridge gone'],
  ])('a failure (%s) is only a console warning', async (_name, op, text) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    g.window = { App: { AddHistoryShot: op } };
    expect(() => addToHistory('iVBORw0KGgo=')).not.toThrow();
    await flush();
    expect(warn).toHaveBeenCalledWith('история:', text);
  });

  it('does nothing without the host or with an empty capture', async () => {
    const warn = vi.spyOn(console, 'warn');
    g.window = {};
    expect(() => addToHistory('iVBORw0KGgo=')).not.toThrow();
    const AddHistoryShot = vi.fn(async () => 'shot.png');
    g.window = { App: { AddHistoryShot } };
    addToHistory('');
    await flush();
    expect(AddHistoryShot).not.toHaveBeenCalled();
    expect(warn).not.toHaveBeenCalled();
  });
});

describe('shotItemContent', () => {
  it.each<[string, HistoryShot, ReturnType<typeof shotItemContent>]>([
    ['time and thumbnail', { file: 'shot_a.png', label: '05.01.2026 14:03:09', thumb: 'QUJD' },
      { file: 'shot_a.png', label: '05.01.2026 14:03:09', image: { src: 'data:image/png;base64,QUJD', alt: '05.01.2026 14:03:09' } }],
    ['no time: the file name as label and alt', { file: 'shot_b.png', label: '', thumb: 'QUJD' },
      { file: 'shot_b.png', label: 'shot_b.png', image: { src: 'data:image/png;base64,QUJD', alt: 'shot_b.png' } }],
    ['no thumbnail: no image', { file: 'shot_c.png', label: '05.01.2026 14:03:09', thumb: '' },
      { file: 'shot_c.png', label: '05.01.2026 14:03:09', image: null }],
  ])('%s', (_name, shot, want) => {
    expect(shotItemContent(shot)).toEqual(want);
  });
});

/** A panel over a recording view, toast and confirmation box, with the given host ops. */
function panelWith(app: Record<string, unknown>, agree = true) {
  g.window = { App: app };
  const log: string[] = [];
  const view: HistoryView = {
    open: () => log.push('open'),
    hide: () => log.push('hide'),
    showEmpty: () => log.push('empty'),
    addItem: (shot) => log.push(`item ${shot.file}`),
  };
  const loadPicture = vi.fn(async (src: string) => { log.push(`load ${src}`); });
  const panel = createHistoryPanel({
    view,
    loadPicture,
    toast: (text) => log.push(`toast ${text}`),
    confirm: (q) => { log.push(`confirm ${q}`); return agree; },
  });
  return { panel, log, loadPicture };
}

const shot = (file: string): HistoryShot => ({ file, label: '', thumb: '' });

describe('the panel steps', () => {
  it.each([
    ['its shots', (late: ReturnType<typeof held<HistoryShot[]>>) => late.resolve([shot('shot_old.png')])],
    ['its failure', (late: ReturnType<typeof held<HistoryShot[]>>) => late.reject('прочитать историю: late')],
  ])('a listing overtaken by a later one adds nothing: %s', async (_name, settleLate) => {
    const first = held<HistoryShot[]>();
    const second = held<HistoryShot[]>();
    const answers = [first, second];
    const { panel, log } = panelWith({ ListHistoryShots: () => answers.shift()!.promise });
    const a = panel.openHistoryPanel();
    const b = panel.openHistoryPanel();
    second.resolve([shot('shot_new.png')]);
    await b;
    settleLate(first);
    await a;
    expect(log).toEqual(['open', 'open', 'item shot_new.png']);
  });

  it('a missing list counts as empty', async () => {
    const { panel, log } = panelWith({ ListHistoryShots: async () => null });
    await panel.openHistoryPanel();
    expect(log).toEqual(['open', 'empty']);
  });

  it('a second click while a shot is loading does not load it again', async () => {
    const answer = held<string>();
    const LoadHistoryShot = vi.fn(() => answer.promise);
    const { panel, log } = panelWith({ LoadHistoryShot });
    const a = panel.openHistoryShot('shot_a.png');
    await panel.openHistoryShot('shot_a.png');
    answer.resolve('QUJD');
    await a;
    expect(LoadHistoryShot).toHaveBeenCalledTimes(1);
    expect(log).toEqual(['hide', 'load data:image/png;base64,QUJD', 'toast Снимок из истории открыт']);
    await panel.openHistoryShot('shot_a.png');
    expect(LoadHistoryShot).toHaveBeenCalledTimes(2);
  });

  it('after clearing, a failed re-listing shows its toast and then "История очищена"', async () => {
    const { panel, log } = panelWith({
      ClearHistory: async () => null,
      ListHistoryShots: () => Promise.reject('прочитать историю: gone'),
    });
    await panel.clearHistory();
    expect(log).toEqual([
      'confirm Удалить все снимки из истории? Действие необратимо.',
      'open',
      'toast История: прочитать историю: gone',
      'toast История очищена',
    ]);
  });
});
