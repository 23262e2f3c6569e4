// The document's mouse-press router: closes the context menu on a press outside it and drops
// the shape selection on a press outside the editor's own controls.
import type { PageActions } from '../base/actions';

/** The DOM parts the router reads; plain elements in the page. */
export interface MouseRouterDeps {
  actions: Pick<PageActions, 'hideContextMenu' | 'clearSelection' | 'hideSmilePanel' | 'redraw'>;
  contextMenu: Element | null;
  canvas: Element | null;
  /** Areas inside which a press keeps the selection (inspector, menus, toolbar, ...). */
  keepSelectionAreas: Array<Element | null>;
}

function inside(area: Element | null, target: Node | null): boolean {
  return !!area && !!target && area.contains(target);
}

export function routeMouseDown(target: Node | null, deps: MouseRouterDeps): void {
  const menu = deps.contextMenu;
  if (menu && !menu.classList.contains('hidden') && !inside(menu, target)) {
    deps.actions.hideContextMenu();
  }
  if (target === deps.canvas && target !== null) return;
  if (deps.keepSelectionAreas.some((area) => inside(area, target))) return;
  deps.actions.clearSelection();
  deps.actions.hideSmilePanel();
  deps.actions.redraw();
}

/** The page's keep-selection areas, looked up once the page exists. */
export function pageMouseRouterDeps(actions: MouseRouterDeps['actions']): MouseRouterDeps {
  const byId = (id: string) => document.getElementById(id);
  return {
    actions,
    contextMenu: byId('contextMenu'),
    canvas: byId('canvas'),
    keepSelectionAreas: [
      byId('shapeInspector'),
      byId('contextMenu'),
      byId('textInlineEditor'),
      byId('smilePanel'),
      byId('toolbar'),
      document.querySelector('.topbar'),
      byId('settingsModal'),
      byId('monitorModal'),
    ],
  };
}
