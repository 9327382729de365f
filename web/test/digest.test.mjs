// The WebAssembly build in node prints every line of both golden digests:
// the ten functions' scenarios (the grouped kernels on SIMD128, the bevel's
// estimate from its table) and the styles library's scenarios (presets,
// built styles, automatic pads) give the native builds' bytes.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {kBuild, kRoot} from './harness.mjs';

for (const [program, golden] of [['cross_build_digest', 'tests/golden/cross_build_digest.txt'],
  ['style_digest', 'tests/style/golden/style_digest.txt']]) {
  test(`${program} in node prints ${golden}`, () => {
    const actual = execFileSync(process.execPath, [path.join(kBuild, 'wasm', 'bin', `${program}.js`)],
      {maxBuffer: 64 << 20}).toString().split('\n');
    const expected = fs.readFileSync(path.join(kRoot, golden), 'utf8').split('\n');
    fs.writeFileSync(path.join(kBuild, `${program}-wasm.txt`), actual.join('\n'));
    const differing = expected.filter((line, i) => line !== actual[i]);
    assert.equal(actual.length, expected.length, 'line count');
    assert.deepEqual(differing.slice(0, 10), [], `${differing.length} scenarios differ`);
    console.log(`${expected.length - 1} scenarios as in ${golden}`);
  });
}
