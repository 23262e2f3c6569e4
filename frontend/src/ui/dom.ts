// Element lookup by id. Every handler is set up only when its element exists, so a page
// without some element (or a test fixture) still starts.
export function byId<T extends HTMLElement = HTMLElement>(id: string): T | null {
  return document.getElementById(id) as T | null;
}

export function on<K extends keyof HTMLElementEventMap>(
  id: string,
  type: K,
  listener: (event: HTMLElementEventMap[K]) => void,
): void {
  byId(id)?.addEventListener(type, listener);
}

export function showElement(el: Element | null): void {
  el?.classList.remove('hidden');
}

export function hideElement(el: Element | null): void {
  el?.classList.add('hidden');
}
