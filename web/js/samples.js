// The built-in sample pictures, drawn with plain arithmetic (no fonts, no
// canvas, no trigonometry) so the page, the tests in node and any other
// runtime draw the same bytes: a word in thick strokes and a star beside a
// ring, both anti-aliased, on a transparent background (straight RGBA).

const clamp01 = (v) => (v < 0 ? 0 : v > 1 ? 1 : v);

// Distance from (px, py) to the segment (ax, ay)-(bx, by).
function segmentDistance(px, py, ax, ay, bx, by) {
  const dx = bx - ax, dy = by - ay;
  const t = clamp01(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy));
  const ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return Math.sqrt(ex * ex + ey * ey);
}

// The word's letters as polylines on a 0..1 (wide) x 0..1 (high) cell.
const kLetters = {
  W: [[[0, 0], [0.25, 1], [0.5, 0.35], [0.75, 1], [1, 0]]],
  A: [[[0, 1], [0.5, 0], [1, 1]], [[0.22, 0.62], [0.78, 0.62]]],
  V: [[[0, 0], [0.5, 1], [1, 0]]],
  E: [[[0.9, 0], [0, 0], [0, 1], [0.9, 1]], [[0, 0.5], [0.7, 0.5]]],
};

function picture(width, height, paint) {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const [r, g, b, a] = paint(x + 0.5, y + 0.5);
      const o = (y * width + x) * 4;
      rgba[o] = r; rgba[o + 1] = g; rgba[o + 2] = b; rgba[o + 3] = Math.round(clamp01(a) * 255);
    }
  }
  return {width, height, rgba, hasAlpha: true};
}

// "WAVE" in strokes 14 pixels wide, a warm ramp from top to bottom.
export function wordSample() {
  const width = 440, height = 200, cellW = 76, cellH = 100, gap = 22, left = 40, top = 50, half = 7;
  const segments = [];
  [...'WAVE'].forEach((ch, i) => {
    const x0 = left + i * (cellW + gap);
    for (const line of kLetters[ch]) {
      for (let k = 0; k + 1 < line.length; ++k) {
        segments.push([x0 + line[k][0] * cellW, top + line[k][1] * cellH, x0 + line[k + 1][0] * cellW, top + line[k + 1][1] * cellH]);
      }
    }
  });
  return picture(width, height, (x, y) => {
    let d = Infinity;
    for (const s of segments) d = Math.min(d, segmentDistance(x, y, s[0], s[1], s[2], s[3]));
    const t = clamp01((y - top) / cellH);
    return [Math.round(250 - 40 * t), Math.round(170 - 120 * t), Math.round(40 + 30 * t), half + 0.5 - d];
  });
}

const kStar = [[0, -1], [0.264503, -0.364058], [0.951057, -0.309017], [0.427975, 0.139058], [0.587785, 0.809017],
               [0, 0.45], [-0.587785, 0.809017], [-0.427975, 0.139058], [-0.951057, -0.309017], [-0.264503, -0.364058]];

function insideStar(x, y, cx, cy, r) {
  let inside = false;
  for (let i = 0, j = kStar.length - 1; i < kStar.length; j = i++) {
    const xi = cx + kStar[i][0] * r, yi = cy + kStar[i][1] * r, xj = cx + kStar[j][0] * r, yj = cy + kStar[j][1] * r;
    if ((yi > y) !== (yj > y) && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
  }
  return inside;
}

// A star with hard (4 x 4 sampled) edges beside a ring with a soft edge.
export function shapeSample() {
  const width = 360, height = 240;
  return picture(width, height, (x, y) => {
    let star = 0;
    for (let sy = 0; sy < 4; ++sy) {
      for (let sx = 0; sx < 4; ++sx) star += insideStar(x - 0.5 + (sx + 0.5) / 4, y - 0.5 + (sy + 0.5) / 4, 120, 128, 96) ? 1 : 0;
    }
    star /= 16;
    const dx = x - 270, dy = y - 120, d = Math.sqrt(dx * dx + dy * dy);
    const ring = clamp01((12 - Math.abs(d - 40)) / 3);  // 24 wide, a 3-pixel soft edge
    return star >= ring ? [250, 200, 40, star] : [60, 140, 230, ring];
  });
}

export const kSamples = {word: wordSample, shape: shapeSample};
