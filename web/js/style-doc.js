// Style documents: the JSON format the tool and Python read,
//   {"tessary-style": 1, "name": "...", "order": "default" | "listed",
//    "fill-opacity": 100, "opacity": 100,
//    "effects": [{"effect": "drop-shadow", "enabled": true, "distance": 8, ...}]}
// checked against the option table (the effects JSON the page is built
// from): effect keys are option names, missing keys take the defaults, values
// outside an option's range, unknown keys and bad names are refused with
// their place. Styles are held normalised: every option present, names as
// names, colours as #rrggbb, switches as booleans.

export class StyleError extends Error {}

export const kStyleKeys = ['tessary-style', 'name', 'order', 'fill-opacity', 'opacity', 'effects'];
export const kOrders = ['default', 'listed'];
const kNamedKinds = {
  'blend-mode': 'a blend mode', 'contour': 'a contour', 'stroke-position': 'a stroke position',
  'gradient-style': 'a gradient style', 'gradient-preset': 'a gradient preset',
};

// "Color_Burn", "colour burn" and "color-burn" name the same thing.
export function normalizeName(text) {
  return String(text).toLowerCase().replace(/[_ ]/g, '-').replace(/colour/g, 'color');
}

export function findEffect(table, name) {
  return table.effects.find((e) => e.name === name) ?? null;
}

export function newStyle() {
  return {'tessary-style': 1, 'order': 'default', 'fill-opacity': 100, 'opacity': 100, 'effects': []};
}

export function newEffect(table, name) {
  const def = findEffect(table, name);
  if (!def) throw new StyleError(`'${name}' is not an effect`);
  const effect = {effect: name, enabled: true};
  for (const o of def.options) effect[o.name] = o.default;
  return effect;
}

const describe = (v) => (typeof v === 'string' ? `'${v}'` : JSON.stringify(v));

function parseColor(text) {
  const t = String(text).trim().toLowerCase();
  let m = /^#([0-9a-f]{6})$/.exec(t);
  if (m) return '#' + m[1];
  m = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/.exec(t);
  if (m) return '#' + m[1] + m[1] + m[2] + m[2] + m[3] + m[3];
  m = /^rgb\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*\)$/.exec(t);
  if (m && m.slice(1).every((v) => +v <= 255)) return '#' + m.slice(1).map((v) => (+v).toString(16).padStart(2, '0')).join('');
  return null;
}

// One option value checked and normalised; Place names it in messages.
export function checkValue(option, value, place) {
  const range = option.min !== null && option.max !== null ? [option.min, option.max] : null;
  switch (option.kind) {
    case 'integer':
    case 'number': {
      if (typeof value !== 'number' || !Number.isFinite(value)) throw new StyleError(`${place}: ${describe(value)} is not a number`);
      if (option.kind === 'integer' && !Number.isInteger(value)) throw new StyleError(`${place}: ${value} is not an integer`);
      if (option.kind === 'integer' && (value < -(2 ** 31) || value >= 2 ** 31)) throw new StyleError(`${place}: ${value} is outside the 32-bit range`);
      if (range && (value < range[0] || value > range[1])) throw new StyleError(`${place}: ${value} is outside ${range[0]}..${range[1]}`);
      return value;
    }
    case 'switch': {
      if (typeof value === 'boolean') return value;
      const word = typeof value === 'string' ? normalizeName(value) : null;
      if (['yes', 'on', 'true'].includes(word)) return true;
      if (['no', 'off', 'false'].includes(word)) return false;
      throw new StyleError(`${place}: ${describe(value)} is not true or false`);
    }
    case 'color': {
      const color = typeof value === 'string' ? parseColor(value) : null;
      if (!color) throw new StyleError(`${place}: ${describe(value)} is not a colour (#rrggbb, #rgb or rgb(r, g, b))`);
      return color;
    }
    case 'picture': {
      if (typeof value !== 'string' || !value) throw new StyleError(`${place}: ${describe(value)} is not a picture name`);
      return value;
    }
    default: {
      const names = option.names;
      if (Number.isInteger(value) && value >= 0 && value < names.length) return names[value];
      const name = typeof value === 'string' ? normalizeName(value) : null;
      if (name !== null && names.includes(name)) return name;
      const shown = names.length > 6 ? names.slice(0, 3).join(', ') + ', ...' : names.join(', ');
      throw new StyleError(`${place}: ${describe(value)} is not ${kNamedKinds[option.kind] ?? 'a name'} (${shown})`);
    }
  }
}

function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }

// A style document's text to a normalised style; StyleError with the place.
export function parseStyle(text, table) {
  let doc;
  try {
    doc = JSON.parse(text);
  } catch (e) {
    throw new StyleError(`not a JSON document: ${e.message}`);
  }
  if (!isObject(doc)) throw new StyleError('a style document is a JSON object');
  for (const key of Object.keys(doc)) if (!kStyleKeys.includes(key)) throw new StyleError(`unknown key '${key}'`);
  if (!('tessary-style' in doc)) throw new StyleError("the key 'tessary-style' (the format version, 1) is missing");
  if (doc['tessary-style'] !== 1) throw new StyleError(`tessary-style: version ${describe(doc['tessary-style'])} is not 1`);
  const style = newStyle();
  if ('name' in doc) {
    if (typeof doc.name !== 'string') throw new StyleError(`name: ${describe(doc.name)} is not a text`);
    style.name = doc.name;
  }
  if ('order' in doc) {
    if (!kOrders.includes(doc.order)) throw new StyleError(`order: ${describe(doc.order)} is not default or listed`);
    style.order = doc.order;
  }
  const percent = {name: '', kind: 'integer', min: 0, max: 100};
  for (const key of ['fill-opacity', 'opacity']) if (key in doc) style[key] = checkValue(percent, doc[key], key);
  if ('effects' in doc) {
    if (!Array.isArray(doc.effects)) throw new StyleError('effects: not a list');
    doc.effects.forEach((e, i) => {
      const place = `effects[${i}]`;
      if (!isObject(e)) throw new StyleError(`${place}: not an object`);
      if (typeof e.effect !== 'string') throw new StyleError(`${place}: the key 'effect' is missing`);
      const def = findEffect(table, e.effect);
      if (!def) throw new StyleError(`${place}.effect: '${e.effect}' is not an effect (${table.effects.map((x) => x.name).join(', ')})`);
      const effect = newEffect(table, e.effect);
      for (const [key, value] of Object.entries(e)) {
        if (key === 'effect') continue;
        if (key === 'enabled') {
          effect.enabled = checkValue({kind: 'switch'}, value, `${place}.enabled`);
          continue;
        }
        const option = def.options.find((o) => o.name === key);
        if (!option) throw new StyleError(`${place}: unknown key '${key}'`);
        effect[key] = checkValue(option, value, `${place}.${key}`);
      }
      style.effects.push(effect);
    });
  }
  return style;
}

// The canonical text: every option of every effect in table order, defaults
// included, two-space indent.
export function writeStyle(style, table) {
  const doc = {'tessary-style': 1};
  if (style.name) doc.name = style.name;
  doc.order = style.order;
  doc['fill-opacity'] = style['fill-opacity'];
  doc.opacity = style.opacity;
  doc.effects = style.effects.map((e) => {
    const out = {effect: e.effect, enabled: e.enabled};
    for (const o of findEffect(table, e.effect).options) out[o.name] = e[o.name];
    return out;
  });
  return JSON.stringify(doc, null, 2) + '\n';
}
