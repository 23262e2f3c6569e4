import { defineConfig } from 'vitest/config';

// One script and one style sheet under assets/, no inlined files, so the host can serve
// the bundle from memory exactly as built.
export default defineConfig({
  base: './',
  build: {
    outDir: process.env.QUORVANE_PAGE_OUT ?? 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: false,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/index.js',
        assetFileNames: 'assets/[name][extname]',
      },
    },
  },
  test: {
    include: ['tests/unit/**/*.test.ts'],
    environment: 'node',
  },
});
