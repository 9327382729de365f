// Renders a style by calling the ten functions in the styles design's
// documented order. This stands in for the styles library's VXS_Render and
// goes when the module exports it: the worker then calls VXS_Render instead
// of renderStyle, with the same layer and the same result.
//
// The sequence, on a layer L (BGRA) with shape M (its alpha), pad 0, no
// backdrop:
//  1. the canvas C = a copy of L;
//  2. fill-opacity F < 100: every alpha a of C becomes Div255(a * f), f the
//     library's level of F percent; the effects keep M;
//  3. every enabled effect but the drop shadows, in place on C with Alpha M:
//     in the default order ranked pattern-fill, gradient-fill, color-fill,
//     gloss, inner-shadow, bevel, stroke (listed order within a kind); in the
//     listed order as listed;
//  4. the drop shadows, in place on C with Alpha K: in the default order after
//     step 3, last listed first; in the listed order where they stand. K is M
//     until an outside or centre stroke has been drawn, then max(M, alpha of
//     C) per pixel (taken once before the shadows in the default order, at
//     each shadow in the listed order).
// The style's opacity is not applied: it is the layer's, for whoever lays the
// result over something.

import {findEffect} from './style-doc.js';

const kRank = ['pattern-fill', 'gradient-fill', 'color-fill', 'gloss', 'inner-glow', 'inner-shadow', 'bevel', 'stroke'];

// The enabled effects in the order they are drawn, each with its index in the list.
export function callOrder(style) {
  const listed = style.effects.map((effect, index) => ({effect, index})).filter((e) => e.effect.enabled);
  if (style.order === 'listed') return listed;
  const others = listed.filter((e) => e.effect.effect !== 'drop-shadow');
  others.sort((a, b) => kRank.indexOf(a.effect.effect) - kRank.indexOf(b.effect.effect) || a.index - b.index);
  const shadows = listed.filter((e) => e.effect.effect === 'drop-shadow').reverse();
  return [...others, ...shadows];
}

export const percentToLevel = (p) => Math.trunc(Math.min(100, Math.max(0, p)) * 2.55 + 0.49999991059303284);
const div255 = (x) => (x + (x >> 8) + 1) >> 8;

function rgb(text) {
  const v = parseInt(text.slice(1), 16);
  return {red: (v >> 16) & 255, green: (v >> 8) & 255, blue: v & 255};
}

// The call's arguments from an effect's normalised values.
function argumentsOf(def, effect, curveTable, pattern) {
  const a = {};
  const camel = (name) => name.replace(/-([a-z])/g, (_, c) => c.toUpperCase());
  for (const o of def.options) {
    const v = effect[o.name];
    const key = camel(o.name);
    switch (o.kind) {
      case 'switch': a[key] = v ? 1 : 0; break;
      case 'color': {
        const c = rgb(v);
        const prefix = o.name === 'color' ? '' : camel(o.name.replace(/-color$/, ''));
        const name = (part) => (prefix ? prefix + part[0].toUpperCase() + part.slice(1) : part);
        a[name('red')] = c.red; a[name('green')] = c.green; a[name('blue')] = c.blue;
        break;
      }
      case 'contour': a.curveTable = curveTable(o.names.indexOf(v)); break;
      case 'picture': Object.assign(a, pattern(v)); break;
      case 'integer': case 'number': a[key] = v; break;
      default: a[key] = o.names.indexOf(v);
    }
  }
  return a;
}

const kCalls = {
  'color-fill': 'fillWithColor', 'drop-shadow': 'dropShadow', 'inner-shadow': 'innerShadow', 'gloss': 'gloss',
  'stroke': 'stroke', 'gradient-fill': 'fillWithGradient', 'pattern-fill': 'fillWithPattern', 'bevel': 'bevelAndEmboss',
};

// Draws Style into Canvas (a block of width x height BGRA pixels already
// holding the layer) with Mask (the layer's shape) and Scratch (a plane of
// the mask's size for K). Curve(preset) gives a curve-table block, Pattern(name)
// the pattern's {pattern, patternWidth, patternHeight, patternStride}.
// Returns the time of each call in milliseconds.
export function renderStyle(t, table, style, layer, resources) {
  const {width, height, canvas, mask, scratch} = layer;
  const stride = width * 4, pixels = width * height;
  const times = [];
  if (style['fill-opacity'] < 100) {
    const f = percentToLevel(style['fill-opacity']);
    const c = t.view(canvas, pixels * 4);
    for (let k = 3; k < c.length; k += 4) c[k] = div255(c[k] * f);
  }
  let strokeDrawn = false, shapeWithStroke = false;
  const image = (alpha) => ({src: canvas, dest: canvas, alpha, width, height, stride});
  const takeK = () => {
    const m = t.view(mask, pixels), k = t.view(scratch, pixels), c = t.view(canvas, pixels * 4);
    for (let i = 0; i < pixels; ++i) k[i] = Math.max(m[i], c[4 * i + 3]);
    shapeWithStroke = true;
  };
  for (const {effect, index} of callOrder(style)) {
    const def = findEffect(table, effect.effect);
    const args = argumentsOf(def, effect, resources.curve, resources.pattern);
    let alpha = mask;
    if (effect.effect === 'drop-shadow' && strokeDrawn) {
      if (style.order === 'listed' || !shapeWithStroke) takeK();
      alpha = scratch;
    }
    const start = performance.now();
    try {
      t[kCalls[effect.effect]](image(alpha), args);
    } catch (e) {
      e.message = `effects[${index}] (${effect.effect}): ${e.message}`;
      throw e;
    }
    times.push({index, effect: effect.effect, ms: performance.now() - start});
    if (effect.effect === 'stroke' && effect.position !== 'inside') strokeDrawn = true;
  }
  return times;
}
