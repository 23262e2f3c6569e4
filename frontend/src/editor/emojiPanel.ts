// The emoji panel: chooses the emoji of new smile shapes (and of a selected smile).
import { byId, show, isShown } from '../base/dom';
import { EMOJI_LIST } from './inspectorRules';
import type { PageEditor } from './editor';

const panel = (): HTMLElement | null => byId('smilePanel');

export function hideSmilePanel(): void {
  show(panel(), false);
}

/** Shows the panel; when the smile tool is already active, a second choice toggles it. */
export function toggleSmilePanel(smileActive: boolean): void {
  const p = panel();
  show(p, smileActive ? !isShown(p) : true);
}

export function installEmojiPanel(editor: PageEditor): void {
  editor.on('tool', ({ tool, previous }) => {
    if (tool === 'smile') toggleSmilePanel(previous === 'smile');
    else hideSmilePanel();
  });
  editor.on('emoji', (emoji) => {
    panel()?.querySelectorAll<HTMLElement>('.smile-btn').forEach((b) => {
      b.classList.toggle('active', b.dataset.emoji === emoji);
    });
  });
  const p = panel();
  if (!p) return;
  p.textContent = '';
  for (const emoji of EMOJI_LIST) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'smile-btn';
    b.textContent = emoji;
    b.dataset.emoji = emoji;
    if (emoji === editor.emoji) b.classList.add('active');
    b.addEventListener('click', () => {
      editor.setEmoji(emoji);
      hideSmilePanel();
    });
    p.appendChild(b);
  }
}
