// Checks that the page shell's content-security policy admits its inline
// scripts by hash: every inline script's SHA-256 must appear in script-src,
// and script-src must hold no hash that matches no inline script.
//
//   node scripts/check-csp-hash.mjs FILE            check FILE, exit 1 on a mismatch
//   node scripts/check-csp-hash.mjs --update FILE   write the current hashes into FILE
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const args = process.argv.slice(2);
const update = args[0] === '--update';
const file = update ? args[1] : args[0];
if (!file) {
  console.error('usage: check-csp-hash.mjs [--update] FILE');
  process.exit(2);
}

const html = readFileSync(file, 'utf8');

const cspMeta = /(<meta\s+http-equiv="Content-Security-Policy"\s+content=")([^"]*)(")/i;
const metaMatch = html.match(cspMeta);
if (!metaMatch) {
  console.error(`${file}: no Content-Security-Policy meta element`);
  process.exit(1);
}
const policy = metaMatch[2];

// The browser hashes the exact text between <script> and </script>.
const inlineScripts = [...html.matchAll(/<script(\s[^>]*)?>([\s\S]*?)<\/script>/gi)]
  .filter((m) => !/\ssrc\s*=/i.test(m[1] ?? ''))
  .map((m) => m[2]);
const wanted = inlineScripts.map(
  (text) => `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`,
);

const directives = policy.split(';').map((d) => d.trim().split(/\s+/));
const scriptSrc = directives.find((d) => d[0] === 'script-src');
if (!scriptSrc) {
  console.error(`${file}: the policy has no script-src directive`);
  process.exit(1);
}
const listed = scriptSrc.slice(1).filter((s) => s.startsWith("'sha256-"));

if (update) {
  const sources = scriptSrc.slice(1).filter((s) => !s.startsWith("'sha256-"));
  const newScriptSrc = ['script-src', ...sources, ...wanted].join(' ');
  const newPolicy = policy
    .split(';')
    .map((d) => (d.trim().startsWith('script-src') ? ` ${newScriptSrc}` : d))
    .join(';')
    .trim();
  writeFileSync(file, html.replace(cspMeta, `$1${newPolicy}$3`));
  console.log(`${file}: script-src now ${newScriptSrc}`);
  process.exit(0);
}

const missing = wanted.filter((h) => !listed.includes(h));
const stale = listed.filter((h) => !wanted.includes(h));
if (missing.length > 0 || stale.length > 0) {
  for (const h of missing) console.error(`${file}: inline script hash ${h} is not in script-src`);
  for (const h of stale) console.error(`${file}: script-src hash ${h} matches no inline script`);
  console.error('run: node scripts/check-csp-hash.mjs --update src/index.html');
  process.exit(1);
}
if (policy.includes("'unsafe-eval'")) {
  console.error(`${file}: the policy must not admit 'unsafe-eval'`);
  process.exit(1);
}
if (scriptSrc.includes("'unsafe-inline'")) {
  console.error(`${file}: script-src must admit inline scripts by hash, not 'unsafe-inline'`);
  process.exit(1);
}
console.log(`${file}: ${wanted.length} inline script(s) admitted by hash`);
