// Element lookup. Elements are found by id when needed, so the editor keeps working when
// an element is missing (each caller decides what that means) and tests can build a page.
export function byId<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

export function show(el: Element | null, visible: boolean): void {
  el?.classList.toggle('hidden', !visible);
}

export function isShown(el: Element | null): boolean {
  return !!el && !el.classList.contains('hidden');
}
