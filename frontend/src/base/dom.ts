// Element lookup and showing. Handlers are set up only when their element exists, so a page
// without some element (or a test fixture) still starts; each caller decides what a missing
// element means.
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

export function show(el: Element | null, visible: boolean): void {
  el?.classList.toggle('hidden', !visible);
}

export function isShown(el: Element | null): boolean {
  return !!el && !el.classList.contains('hidden');
}
