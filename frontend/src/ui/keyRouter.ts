// The document's key router. Rules are tried in order and the first that applies takes the
// press; the order matters: with the default hotkey Ctrl+Shift+S the save rule comes before
// the capture hotkey, so a press inside the page saves.
import type { PageActions } from '../base/actions';
import { matchesHotkey, type KeyPress } from '../hotkey/hotkey';

export interface RoutedKey extends KeyPress {
  target: EventTarget | null;
  preventDefault(): void;
}

export interface KeyRouterDeps {
  actions: Pick<PageActions, 'toolFromShortcut' | 'selectTool' | 'undo' | 'redo' | 'saveImage' | 'copyToClipboard'>;
  isTypingTarget(target: EventTarget | null): boolean;
  /** The capture hotkey in force (the `hotkey` setting). */
  hotkey(): unknown;
  /** Starts a capture the way a click on the capture button does. */
  clickCapture(): void;
}

type KeyRule = {
  name: string;
  /** Returns true when it took the press. */
  run(e: RoutedKey, deps: KeyRouterDeps): boolean;
};

const CTRL_LETTER_ACTIONS: Record<string, 'undo' | 'redo' | 'saveImage' | 'copyToClipboard'> = {
  z: 'undo',
  y: 'redo',
  s: 'saveImage',
  c: 'copyToClipboard',
};

const KEY_RULES: KeyRule[] = [
  {
    name: 'typing',
    run: (e, d) => d.isTypingTarget(e.target),
  },
  {
    name: 'tool',
    run: (e, d) => {
      const tool = d.actions.toolFromShortcut(e as unknown as KeyboardEvent);
      if (!tool) return false;
      e.preventDefault();
      d.actions.selectTool(tool);
      return true;
    },
  },
  {
    name: 'command',
    run: (e, d) => {
      if (!e.ctrlKey && !e.metaKey) return false;
      const action = CTRL_LETTER_ACTIONS[(e.key ?? '').toLowerCase()];
      if (!action) return false;
      e.preventDefault();
      void d.actions[action]();
      return true;
    },
  },
  {
    name: 'capture',
    run: (e, d) => {
      if (!matchesHotkey(e, d.hotkey())) return false;
      e.preventDefault();
      d.clickCapture();
      return true;
    },
  },
];

/** Routes one press; returns the name of the rule that took it, or null. */
export function routeKey(e: RoutedKey, deps: KeyRouterDeps): string | null {
  for (const rule of KEY_RULES) {
    if (rule.run(e, deps)) return rule.name;
  }
  return null;
}
