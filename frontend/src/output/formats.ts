// How a picture is encoded for a file: the encoder's MIME type, the quality it is given and
// the extension of the proposed file name, chosen by the format setting.
import { expandFileNameTemplate } from './fileName';

export interface ExportFormat {
  /** The MIME type asked of the encoder. */
  mime: string;
  /** The encoder's quality (0.1–1) for lossy formats; undefined for PNG. */
  quality: number | undefined;
  /** The proposed file name's extension, without the dot. */
  extension: string;
}

/**
 * png → PNG; jpeg → JPEG at `quality` with "jpg"; webp → WebP at `quality`. Any other
 * value encodes PNG and keeps its own text as the extension.
 */
export function exportFormat(format: string, quality: number): ExportFormat {
  switch (format) {
    case 'png':
      return { mime: 'image/png', quality: undefined, extension: 'png' };
    case 'jpeg':
      return { mime: 'image/jpeg', quality, extension: 'jpg' };
    case 'webp':
      return { mime: 'image/webp', quality, extension: 'webp' };
    default:
      return { mime: 'image/png', quality: undefined, extension: format };
  }
}

/** The name a save proposes: the expanded template, a dot and the format's extension. */
export function proposedFileName(template: string, format: ExportFormat, when: Date): string {
  return `${expandFileNameTemplate(template, when)}.${format.extension}`;
}
