// A test picture for the page benchmarks, made in Node without any image library.
import zlib from 'node:zlib';

export /** A w×h PNG of a noisy gradient (compresses about as badly as a busy screenshot). */
function pngNoise(w, h) {
  const raw = Buffer.alloc((w * 3 + 1) * h);
  let seed = 777;
  for (let y = 0; y < h; y++) {
    const row = y * (w * 3 + 1);
    for (let x = 0; x < w; x++) {
      seed = (seed * 1103515245 + 12345) & 0x7fffffff;
      const o = row + 1 + x * 3;
      raw[o] = (x >> 4) & 255; raw[o + 1] = ((y >> 3) + (seed & 15)) & 255; raw[o + 2] = (seed >> 9) & 63;
    }
  }
  const chunk = (type, data) => {
    const len = Buffer.alloc(4); len.writeUInt32BE(data.length);
    const td = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const crc = Buffer.alloc(4); crc.writeUInt32BE(zlib.crc32(td));
    return Buffer.concat([len, td, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = 2;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr), chunk('IDAT', zlib.deflateSync(raw, { level: 6 })), chunk('IEND', Buffer.alloc(0)),
  ]);
}
