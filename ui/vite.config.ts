import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';
import preact from '@preact/preset-vite';

const fontFiles = fileURLToPath(new URL('./node_modules/@fontsource-variable/rethink-sans/files', import.meta.url));

// The host embeds exactly these files under /assets/: the script and style sheet carry
// a content tag, the fonts get their family name and a tag, the pictures keep their names.
const fontNames: Record<string, string> = {
  'rethink-sans-latin-wght-normal.woff2': 'RethinkSans-Variable',
  'rethink-sans-latin-wght-italic.woff2': 'RethinkSans-VariableItalic',
};

function assetFileName(info: { names: string[] }): string {
  const name = info.names[0] ?? '';
  if (name in fontNames) return `assets/${fontNames[name]}-[hash][extname]`;
  if (name.endsWith('.css')) return 'assets/index-[hash][extname]';
  return 'assets/[name][extname]';
}

export default defineConfig({
  plugins: [preact()],
  resolve: { alias: { '@fonts': fontFiles } },
  // The loopback address by number: Vitest's server would otherwise look up the name
  // "localhost", which a machine without /etc/hosts (a bare Debian root) cannot resolve.
  server: { host: '127.0.0.1' },
  build: {
    target: 'es2022',
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    sourcemap: false,
    modulePreload: false,
    reportCompressedSize: false,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/index-[hash].js',
        chunkFileNames: 'assets/index-[hash].js',
        assetFileNames: assetFileName,
      },
    },
  },
  test: {
    environment: 'node',
    include: ['tests/**/*.test.{ts,tsx}'],
    setupFiles: ['tests/setup/webCrypto.ts'],
  },
});
