// Runs the end-to-end walks against the built page in ui/dist and ends with "N passed, N failed".
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { openBrowser } from './browser.mjs';
import { serveDist } from './server.mjs';
import { SHOT_DIR } from './wizardPage.mjs';
import { tests } from './wizard.e2e.mjs';

const dist = fileURLToPath(new URL('../dist/', import.meta.url));
if (!existsSync(`${dist}/index.html`)) {
  console.error('no build in ui/dist: run npm run build first');
  process.exit(1);
}

const only = process.argv[2];
const server = await serveDist(dist);
const browser = await openBrowser();
let passed = 0;
let failed = 0;
try {
  for (const test of tests) {
    if (only && !test.name.includes(only)) continue;
    const started = Date.now();
    try {
      await test.run(browser.context, server.url);
      passed++;
      console.log(`ok - ${test.name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed++;
      console.log(`not ok - ${test.name}\n  ${String(error?.stack ?? error).split('\n').join('\n  ')}`);
    }
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(`screenshots in ${SHOT_DIR}`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 && passed > 0 ? 0 : 1);
