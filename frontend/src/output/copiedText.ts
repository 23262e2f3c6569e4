// The toast after a copy names the copied part's size in canvas pixels; through the desktop
// program the clipboard also holds a PNG file, and the toast says so.

export function copiedText(width: number, height: number, withFile: boolean): string {
  const copied = `Скопировано: видимая область ${width}×${height}px`;
  return withFile ? `${copied} (изображение + PNG для рабочего стола)` : copied;
}
