// The emoji panel: chooses the emoji of new smile shapes (and of a selected smile).
import { ed, selectedShape } from './state';
import { byId, show, isShown } from '../base/dom';
import { EMOJI_LIST } from './inspectorRules';
import { redraw } from './render';
import { pushSnapshot } from './document';

const panel = (): HTMLElement | null => byId('smilePanel');

export function hideSmilePanel(): void {
  show(panel(), false);
}

/** Shows the panel; when the smile tool is already active, a second choice toggles it. */
export function toggleSmilePanel(smileActive: boolean): void {
  const p = panel();
  show(p, smileActive ? !isShown(p) : true);
}

export function pickEmoji(emoji: string): void {
  ed.currentEmoji = emoji;
  panel()?.querySelectorAll<HTMLElement>('.smile-btn').forEach((b) => {
    b.classList.toggle('active', b.dataset.emoji === emoji);
  });
  const s = selectedShape();
  if (s && s.type === 'smile') {
    s.emoji = ed.currentEmoji;
    redraw();
    pushSnapshot();
  }
  hideSmilePanel();
}

export function installEmojiPanel(): void {
  const p = panel();
  if (!p) return;
  p.textContent = '';
  for (const emoji of EMOJI_LIST) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'smile-btn';
    b.textContent = emoji;
    b.dataset.emoji = emoji;
    if (emoji === ed.currentEmoji) b.classList.add('active');
    b.addEventListener('click', () => pickEmoji(emoji));
    p.appendChild(b);
  }
}
