// The page's browsers have the Web Crypto API as a global (the bridge draws its first call id
// from it); Node.js 18, Debian 12's, has it only in node:crypto.
import { webcrypto } from 'node:crypto';

if (globalThis.crypto === undefined) {
  Object.defineProperty(globalThis, 'crypto', { value: webcrypto, configurable: true });
}
