// Size of what the page must fetch before it can draw: the script bundle and the style
// sheet of the last build (ui/dist/), Brotli-compressed at quality 11 as the host stores them.
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const assets = new URL('../dist/assets/', import.meta.url);
let names;
try {
  names = readdirSync(assets).filter((name) => /^index-.+\.(js|css)$/.test(name));
} catch {
  console.error('no build found in ui/dist: run npm run build first');
  process.exit(1);
}
if (names.length !== 2) {
  console.error(`expected one script and one style sheet in ui/dist/assets, found: ${names.join(', ') || 'none'}`);
  process.exit(1);
}

const compress = (bytes) =>
  brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }).length;

let total = 0;
for (const name of names) total += compress(readFileSync(join(assets.pathname, name)));
console.log(`page_js_css_brotli_kib: ${(total / 1024).toFixed(1)} KiB`);
