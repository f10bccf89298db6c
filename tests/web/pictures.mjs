// The art set's pictures as the page ships them, decoded in the page by the game's own
// decoder beside the PNG each was made from. The originals are served under /originals/ (the
// web build's generated art sets, beside its site folder).
import path from 'node:path';

export const originalsOf = (webDir) => path.join(webDir, '..', 'assets');

// For each picture of SET: {path, copyOf (the path whose bytes it ships as, for a copy),
// format ('webp' or 'png'), bytes, pngBytes, shipped, original}, where shipped and original are what df_web_picture answered for the shipped bytes
// and for the PNG ("WIDTHxHEIGHT DIGEST MS", or "error: ..."), once a round. With `browser`,
// also the milliseconds the browser's own decoder took for each (browserShipped,
// browserOriginal), straight alpha and no colour conversion, as the game would need them.
export async function decodeShipped(page, set, {rounds = 1, browser = false} = {}) {
  return page.evaluate(async ({set, rounds, browser}) => {
    const m = drummelfoss.module;
    const get = async (url) => {
      const r = await fetch(url);
      if (!r.ok) throw new Error(url + ': ' + r.status);
      return new Uint8Array(await r.arrayBuffer());
    };
    const decode = (file, bytes) => {
      m.FS.writeFile(file, bytes);
      const answers = [];
      for (let i = 0; i < rounds; ++i) answers.push(m.ccall('df_web_picture', 'string', ['string'], [file]));
      m.FS.unlink(file);
      return answers;
    };
    const inBrowser = async (bytes, type) => {
      const times = [];
      for (let i = 0; i < rounds; ++i) {
        const t0 = performance.now();
        const bitmap = await createImageBitmap(new Blob([bytes], {type}), {premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
        times.push(performance.now() - t0);
        bitmap.close();
      }
      return times;
    };
    const text = (bytes, from, to) => String.fromCharCode(...bytes.subarray(from, to));
    const listing = await (await fetch('files.json')).json();
    const out = [];
    const shippedAs = new Map();  // path -> the bytes shipped for it, for the copies that name it
    for (const group of listing.sets[set].groups) {
      // "DFPACK1\n", the index's length (32-bit little-endian), the index, the files' bytes.
      const pack = await get(group.pack);
      const length = new DataView(pack.buffer).getUint32(8, true);
      const index = JSON.parse(new TextDecoder().decode(pack.subarray(12, 12 + length)));
      let at = 12 + length;
      for (const entry of index) {
        // A copy ships no bytes of its own, but its own PNG must still match what it is given.
        const bytes = entry.same !== undefined ? shippedAs.get(entry.same) : pack.subarray(at, (at += entry.size));
        if (!bytes) throw new Error(set + '/' + entry.path + ' is a copy of ' + entry.same + ', which no earlier entry ships');
        shippedAs.set(entry.path, bytes);
        if (!entry.path.endsWith('.png')) continue;
        const png = await get('/originals/' + set + '/' + entry.path);
        const webp = text(bytes, 0, 4) === 'RIFF' && text(bytes, 8, 12) === 'WEBP';
        const picture = {
          path: entry.path, copyOf: entry.same, format: webp ? 'webp' : 'png', bytes: bytes.length, pngBytes: png.length,
          shipped: decode('/tmp/shipped', bytes), original: decode('/tmp/original.png', png),
        };
        if (browser) {
          picture.browserShipped = await inBrowser(bytes, webp ? 'image/webp' : 'image/png');
          picture.browserOriginal = await inBrowser(png, 'image/png');
        }
        out.push(picture);
      }
    }
    return out;
  }, {set, rounds, browser});
}
