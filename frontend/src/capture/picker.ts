// The display picker: one item per display with its thumbnail and two actions.
import type { Monitor } from '../host/types';
import { byId, hideElement, showElement } from '../base/dom';
import { pngAddress } from '../picture/picture';
import type { CaptureMode } from './mode';

export type PickHandler = (index: number, shot: string, mode: CaptureMode) => void;

function action(text: string, mode: CaptureMode, primary: boolean, pick: (mode: CaptureMode) => void): HTMLElement {
  // Not a <button>: the item itself is one, and buttons do not nest.
  const el = document.createElement('span');
  el.className = primary ? 'monitor-act monitor-act--primary' : 'monitor-act';
  el.setAttribute('role', 'button');
  el.textContent = text;
  el.addEventListener('click', (e) => {
    e.stopPropagation();
    pick(mode);
  });
  return el;
}

function item(m: Monitor, shot: string, onPick: PickHandler): HTMLButtonElement {
  const modal = byId('monitorModal');
  const pick = (mode: CaptureMode): void => {
    hideElement(modal);
    onPick(m.index, shot, mode);
  };
  const el = document.createElement('button');
  el.type = 'button';
  el.className = 'monitor-item';

  const title = document.createElement('div');
  const bold = document.createElement('b');
  bold.textContent = m.label;
  title.append(bold);
  const where = document.createElement('div');
  where.textContent = `Индекс ${m.index} · позиция ${m.x}, ${m.y}`;
  el.append(title, where);

  if (shot) {
    const thumb = document.createElement('img');
    thumb.className = 'monitor-thumb';
    thumb.alt = 'Превью ' + m.label;
    thumb.src = pngAddress(shot);
    el.append(thumb);
  }

  const actions = document.createElement('div');
  actions.className = 'monitor-actions';
  actions.append(action('Весь экран', 'full', true, pick), action('Выбрать область', 'region', false, pick));
  el.append(actions);

  el.addEventListener('click', () => pick('full'));
  return el;
}

export function showMonitorPicker(monitors: Monitor[], shots: Map<number, string>, onPick: PickHandler): void {
  const list = byId('monitorList');
  if (list) {
    list.replaceChildren(...monitors.map((m) => item(m, shots.get(m.index) ?? '', onPick)));
  }
  showElement(byId('monitorModal'));
}

/** The cancel button only closes the picker. */
export function installMonitorPicker(): void {
  byId('monitorCancel')?.addEventListener('click', () => hideElement(byId('monitorModal')));
}
