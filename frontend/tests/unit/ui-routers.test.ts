import { describe, expect, it } from 'vitest';
import { routeKey, type KeyRouterDeps, type RoutedKey } from '../../src/ui/keyRouter';
import { routeMouseDown, type MouseRouterDeps } from '../../src/ui/mouseRouter';

// ---- key router ----

interface KeyCase {
  name: string;
  key: string;
  code: string;
  mods?: Partial<Pick<RoutedKey, 'ctrlKey' | 'shiftKey' | 'altKey' | 'metaKey'>>;
  typing?: boolean;
  hotkey?: string;
  /** what the editor's shortcut lookup says for this press */
  tool?: string | null;
  want: { rule: string | null; calls: string[]; prevented: boolean };
}

const TYPING = { typing: true };

function runKey(c: KeyCase) {
  const calls: string[] = [];
  let prevented = false;
  const target = c.typing ? TYPING : {};
  const e: RoutedKey = {
    key: c.key,
    code: c.code,
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    metaKey: false,
    ...c.mods,
    target: target as unknown as EventTarget,
    preventDefault: () => {
      prevented = true;
    },
  };
  const deps: KeyRouterDeps = {
    actions: {
      toolFromShortcut: () => c.tool ?? null,
      selectTool: (t) => calls.push('selectTool:' + t),
      undo: () => calls.push('undo'),
      redo: () => calls.push('redo'),
      saveImage: () => void calls.push('saveImage'),
      copyToClipboard: () => void calls.push('copyToClipboard'),
    },
    isTypingTarget: (t) => t === (TYPING as unknown as EventTarget),
    hotkey: () => c.hotkey ?? 'Ctrl+Shift+S',
    clickCapture: () => calls.push('capture'),
  };
  const rule = routeKey(e, deps);
  return { rule, calls, prevented };
}

const ctrl = { ctrlKey: true };
const keyCases: KeyCase[] = [
  { name: 'Ctrl+Shift+S saves before the capture hotkey sees it', key: 'S', code: 'KeyS', mods: { ctrlKey: true, shiftKey: true }, want: { rule: 'command', calls: ['saveImage'], prevented: true } },
  { name: 'another capture hotkey clicks the capture button', key: 'k', code: 'KeyK', mods: { ctrlKey: true, altKey: true }, hotkey: 'Ctrl+Alt+K', want: { rule: 'capture', calls: ['capture'], prevented: true } },
  { name: 'the hotkey with a Russian layout', key: 'л', code: 'KeyK', mods: { ctrlKey: true, altKey: true }, hotkey: 'Ctrl+Alt+K', want: { rule: 'capture', calls: ['capture'], prevented: true } },
  { name: 'a hotkey without Ctrl: F9', key: 'F9', code: 'F9', hotkey: 'F9', want: { rule: 'capture', calls: ['capture'], prevented: true } },
  { name: 'Ctrl+2 in a text field does nothing', key: '2', code: 'Digit2', mods: ctrl, typing: true, tool: 'line', want: { rule: 'typing', calls: [], prevented: false } },
  { name: 'Ctrl+S in a text field does not save', key: 's', code: 'KeyS', mods: ctrl, typing: true, want: { rule: 'typing', calls: [], prevented: false } },
  { name: 'the hotkey in a text field does not capture', key: 'k', code: 'KeyK', mods: { ctrlKey: true, altKey: true }, typing: true, hotkey: 'Ctrl+Alt+K', want: { rule: 'typing', calls: [], prevented: false } },
  { name: 'a tool shortcut selects the tool', key: '2', code: 'Digit2', mods: ctrl, tool: 'line', want: { rule: 'tool', calls: ['selectTool:line'], prevented: true } },
  { name: 'no tool for the press: nothing happens', key: '@', code: 'Digit2', mods: { ctrlKey: true, shiftKey: true }, tool: null, want: { rule: null, calls: [], prevented: false } },
  { name: 'Ctrl+Z undoes', key: 'z', code: 'KeyZ', mods: ctrl, want: { rule: 'command', calls: ['undo'], prevented: true } },
  { name: 'Meta+Y redoes', key: 'y', code: 'KeyY', mods: { metaKey: true }, want: { rule: 'command', calls: ['redo'], prevented: true } },
  { name: 'Ctrl+C copies', key: 'C', code: 'KeyC', mods: ctrl, want: { rule: 'command', calls: ['copyToClipboard'], prevented: true } },
  { name: 'a plain letter is left alone', key: 'z', code: 'KeyZ', want: { rule: null, calls: [], prevented: false } },
  { name: 'Ctrl with another letter is left alone', key: 'q', code: 'KeyQ', mods: ctrl, want: { rule: null, calls: [], prevented: false } },
];

describe('key router', () => {
  it.each(keyCases)('$name', (c) => {
    expect(runKey(c)).toEqual(c.want);
  });
});

// ---- mouse router ----

/** A minimal element tree: contains() follows parent links like the DOM's. */
class FakeNode {
  readonly hiddenClass: boolean;
  constructor(
    readonly name: string,
    readonly parent: FakeNode | null = null,
    hidden = false,
  ) {
    this.hiddenClass = hidden;
  }
  classList = { contains: (c: string) => c === 'hidden' && this.hiddenClass };
  contains(other: FakeNode | null): boolean {
    for (let n = other; n; n = n.parent) if (n === this) return true;
    return false;
  }
}

function runMouse(targetName: string, menuOpen: boolean) {
  const root = new FakeNode('body');
  const menu = new FakeNode('contextMenu', root, !menuOpen);
  const menuItem = new FakeNode('ctxDelete', menu);
  const scroll = new FakeNode('canvasScrollArea', root);
  const canvas = new FakeNode('canvas', scroll);
  const toolbar = new FakeNode('toolbar', root);
  const toolBtn = new FakeNode('tool', toolbar);
  const inspector = new FakeNode('shapeInspector', root);
  const about = new FakeNode('aboutModal', root);
  const nodes: Record<string, FakeNode | null> = { root, menuItem, scroll, canvas, toolBtn, inspector, about, none: null };
  const calls: string[] = [];
  const deps: MouseRouterDeps = {
    actions: {
      hideContextMenu: () => calls.push('hideContextMenu'),
      clearSelection: () => calls.push('clearSelection'),
      hideSmilePanel: () => calls.push('hideSmilePanel'),
      redraw: () => calls.push('redraw'),
    },
    contextMenu: menu as unknown as Element,
    canvas: canvas as unknown as Element,
    keepSelectionAreas: [inspector, menu, toolbar, null] as unknown as Element[],
  };
  routeMouseDown(nodes[targetName] as unknown as Node, deps);
  return calls;
}

const deselect = ['clearSelection', 'hideSmilePanel', 'redraw'];

describe('mouse router', () => {
  it.each([
    ['the canvas itself keeps the selection', 'canvas', false, []],
    ['the toolbar keeps the selection', 'toolBtn', false, []],
    ['the inspector keeps the selection', 'inspector', false, []],
    ['the empty scroll area deselects', 'scroll', false, deselect],
    ['another dialog deselects', 'about', false, deselect],
    ['a press that is no element deselects', 'none', false, deselect],
    ['an open menu closes on a press outside it', 'scroll', true, ['hideContextMenu', ...deselect]],
    ['an open menu closes on a press on the canvas', 'canvas', true, ['hideContextMenu']],
    ['a press inside the open menu keeps it', 'menuItem', true, []],
  ])('%s', (_name, target, menuOpen, want) => {
    expect(runMouse(target as string, menuOpen as boolean)).toEqual(want);
  });
});
