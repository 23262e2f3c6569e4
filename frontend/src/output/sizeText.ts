// How the page writes a picture's size in pixels in its messages: "1920×1080 px".

export function pixelSizeText(width: number, height: number): string {
  return `${width}×${height} px`;
}
