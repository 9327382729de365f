// The WebAssembly build in node prints every line of the golden digest: the
// grouped kernels on SIMD128 (and the bevel's estimate from its table) give
// the native builds' bytes in every scenario.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {kBuild, kRoot} from './harness.mjs';

test('the golden digest in node', () => {
  const program = path.join(kBuild, 'wasm', 'bin', 'cross_build_digest.js');
  const actual = execFileSync(process.execPath, [program], {maxBuffer: 64 << 20}).toString().split('\n');
  const golden = fs.readFileSync(path.join(kRoot, 'tests', 'golden', 'cross_build_digest.txt'), 'utf8').split('\n');
  fs.writeFileSync(path.join(kBuild, 'digest-wasm.txt'), actual.join('\n'));
  const differing = golden.filter((line, i) => line !== actual[i]);
  assert.equal(actual.length, golden.length, 'line count');
  assert.deepEqual(differing.slice(0, 10), [], `${differing.length} scenarios differ`);
  console.log(`${golden.length - 1} scenarios as in tests/golden/cross_build_digest.txt`);
});
