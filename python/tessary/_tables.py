"""The effects' option tables as the styles library describes them (VXS_DescribeEffects, the table the
tool's help prints), and its colour syntax (VXS_ParseColor).

From them come the docstrings (every parameter's unit, range and default), the ranges values are clamped
to with a warning, and the colours the effects take. Without the styles library each function here
answers None (or changes nothing) and its caller falls back: short docstrings, values passed to the
library as given, colours as #rrggbb.
"""

import ctypes
import json
import textwrap
import threading

from . import _library

_lock = threading.Lock()
_described = None  # (the styles library handle, {effect name: its entry}, {effect name: {option name: entry}})


def _description():
    global _described
    lib = _library.style_library()
    if lib is None:
        return None
    found = _described
    if found is not None and found[0] is lib:
        return found
    with _lock:
        text = lib.VXS_DescribeEffects()
        if text is None:  # the library ran out of memory building it
            return None
        table = {entry["name"]: entry for entry in json.loads(text.decode("utf-8"))["effects"]}
        # The options the effect functions take: a style-only one (a stroke's gradient angle, ...) is
        # tessary.Style's alone.
        by_name = {name: {option["name"]: option for option in entry["options"] if not option.get("style-only")}
                   for name, entry in table.items()}
        _described = found = (lib, table, by_name)
    return found


def effects():
    """{effect name: its entry of VXS_DescribeEffects}, or None without the styles library."""
    found = _description()
    return found[1] if found is not None else None


def options(effect):
    """{option name: its entry} of one effect ("stroke"), or None without the styles library."""
    found = _description()
    return found[2].get(effect) if found is not None else None


# ---- values beyond an option's range

# Every value beyond an option's range is brought to the nearest end, with a warning, as the tool does
# (style documents refuse it). The library on its own takes such values as the table words it (the text
# before " beyond the range"); the docstrings say so, in these words.
BEYOND = {
    "clamps": "the library clamps too",
    "truncates toward zero, then clamps": "the library truncates toward zero, then clamps too",
    "truncates, then clamps": "the library truncates, then clamps too",
    "takes a negative value as 0": "the library on its own takes a negative value as 0 and a larger one as given",
    "uses as given": "the library on its own uses the value as given",
    "does not clamp (0 or less gives one pixel)": "the library on its own does not clamp (0 or less gives one "
                                                  "pixel)",
}


def beyond(option):
    """The table's words for what the library does beyond an option's range ("clamps"), or None."""
    text = option.get("library")
    return text.split(" beyond the range")[0] if text else None


def shown(value):
    """A number as a message shows it: 250, 180, 200.5."""
    if isinstance(value, float) and value.is_integer() and abs(value) < 1e15:
        return str(int(value))
    return str(value)


def limit(keyword, option, value, given):
    """(the value to pass, a warning text or None) for a converted integer or number value: beyond the
    option's range, the nearest end and 'size=500 is above 250; 250 used' (the tool's note)."""
    if option is None or "min" not in option:
        return value, None
    low, high = option["min"], option["max"]
    if value < low:
        used, side = low, "below"
    elif value > high:
        used, side = high, "above"
    else:
        return value, None
    used = float(used) if isinstance(value, float) else int(used)
    return used, f"{keyword}={shown(given)} is {side} {shown(used)}; {shown(used)} used"


# ---- colours

def parse_color(name, text):
    """(red, green, blue) of colour text as the tool takes it, or None without the styles library.

    Raises ValueError naming the parameter for text the library refuses."""
    lib = _library.style_library()
    if lib is None:
        return None
    if "\0" in text:
        raise ValueError(f"{name}: {text!r} is not a colour (it holds a NUL)")
    rgba = (ctypes.c_uint8 * 4)()
    message = ctypes.create_string_buffer(512)
    status = lib.VXS_ParseColor(text.encode("utf-8", "replace"), 0, ctypes.addressof(rgba),
                                ctypes.addressof(message), len(message))
    if status:
        why = message.value.decode("utf-8", "replace") or f"{text!r} is not a colour (status {status})"
        raise ValueError(f"{name}: {why}")
    return tuple(rgba[:3])


# ---- docstrings

COMMON = {
    "image": ("ndarray", "H x W x 4 uint8, RGBA unless order='bgra'; H x W x 3 is taken as an opaque picture."),
    "mask": ("ndarray, optional", "The H x W uint8 shape (or bool, taken as 0 and 255); default the image's "
                                  "alpha, taken by VX_GetAlphaChannel as the tool does."),
    "out": ("ndarray, optional", "The H x W x 4 uint8 array to write; it may be image itself."),
    "order": ("{'rgba', 'bgra'}, default 'rgba'", "The byte order of image, out and a pattern array; 'bgra' "
                                                  "is the library's own and needs no swap."),
}

KIND_TYPES = {
    "integer": "int", "number": "float", "switch": "bool", "color": "colour", "blend-mode": "blend mode",
    "contour": "contour", "position": "stroke position", "gradient-style": "gradient style",
    "gradient-preset": "gradient preset", "pattern": "pattern",
}

COLOUR_TEXT = ("Colour text as the tool takes it: #rgb, #rrggbb, rgb(r, g, b) or a CSS colour name; or "
               "(red, green, blue) levels 0..255.")

TAIL = """
Returns
-------
ndarray
    A new H x W x 4 uint8 array in the image's order, or out.

Warns
-----
UserWarning
    For a value beyond its range that the library clamps: the parameter, the value given and the value
    used (which is what goes to the library).

Raises
------
ValueError
    For a value the library refuses (a name it does not know, a colour it cannot read, a level beyond
    0..255), naming the parameter; also for a wrong shape or size of image, mask or out.
TypeError
    For a value of the wrong type or an unknown keyword.
tessary.Error
    When the library reports a failure (OutOfMemory, ...).
"""


def choices(names):
    return ", ".join(names[:-1]) + " or " + names[-1] if len(names) > 1 else names[0]


def _sentence(text):
    text = text.strip()
    text = text[:1].upper() + text[1:]
    return text if text.endswith(".") else text + "."


def _range(option):
    unit = f" {option['unit']}" if option.get("unit") else ""
    return f"{shown(option['min'])}..{shown(option['max'])}{unit}"


def _parameter(keyword, kind, default, option, not_offered):
    """(heading, description) of one setting."""
    heading = KIND_TYPES.get(kind, kind)
    if option is not None and "min" in option:
        heading += f", {_range(option)}"
    heading += f", default {default!r}"
    if not_offered is not None:
        return heading, _sentence(f"does nothing here: {not_offered}") + " Still accepted (and checked), so "\
            "calls that give it keep working."
    meaning = option.get("meaning", "") if option is not None else ""
    if kind == "switch" and meaning.startswith(("yes:", "no:")):  # the tool's words for True and False
        meaning = ("True" if meaning.startswith("yes") else "False") + meaning[meaning.index(":"):]
    parts = [_sentence(meaning)] if meaning else []
    if option is not None and "min" in option:
        span = f"{shown(option['min'])}..{shown(option['max'])}"
        words = beyond(option)
        said = BEYOND.get(words, f"the library on its own {words}" if words else None)
        parts.append(f"Beyond {span} the nearest end is used, with a UserWarning, as the tool does"
                     + (f" ({said})." if said else "."))
    if option is not None and option.get("names"):
        names = option["names"]
        parts.append(f"One of {choices(names)}, or its number 0..{len(names) - 1}.")
    if kind == "contour":
        parts.append("Also 256 uint8 levels, a table as curve_table() gives.")
    if kind == "switch":
        parts.append("True or False (also 'yes'/'no', 1/0).")
    if kind == "color":
        parts.append(COLOUR_TEXT)
    if kind == "pattern":
        parts = ["The pattern picture: an H x W x 4 uint8 array in the image's order, a Pillow image, or "
                 "'@tiles', the built-in 24 x 24 tile; its alpha scales the effect."]
    return heading, " ".join(parts)


def _entry(heading_name, heading, text):
    return f"{heading_name} : {heading}\n" + textwrap.fill(text, 100, initial_indent="    ", subsequent_indent="    ",
                                                            break_on_hyphens=False) + "\n"


def docstring(effect, settings):
    """The numpy-style docstring of an effect's function, from the table; None without the styles library.

    settings: (keyword, tool name, kind, default, component keywords) of each setting, in signature order."""
    table = effects()
    if table is None or effect.name not in table:
        return None
    entry = table[effect.name]
    offered = {alias["name"]: alias for alias in entry.get("aliases", [])}  # preset, which sets gradient
    offered.update((o["name"], o) for o in entry["options"] if not o.get("style-only"))
    dropped = {item["name"]: item["why"] for item in entry.get("not-offered", [])}
    lines = [f"{_sentence(entry['meaning'])} Calls {entry['function']}.\n"]
    taken = {name for _, name, _, _, _ in settings}
    styled = [o["name"] for o in entry["options"] if o.get("style-only") and o["name"] not in taken]
    if styled:
        lines.append(textwrap.fill(f"tessary.Style also takes {', '.join(styled[:-1]) + ' and ' if styled[1:] else ''}"
                                   f"{styled[-1]} for this effect.", 100,
                                   break_on_hyphens=False) + "\n")
    lines += ["Parameters", "----------"]
    text = _entry("image", *COMMON["image"])
    for keyword, name, kind, default, components in settings:
        heading, words = _parameter(keyword, kind, default, offered.get(name), dropped.get(name))
        text += _entry(keyword, heading, words)
        if components:
            text += _entry(", ".join(components), "int, 0..255, default None",
                           f"One level of {keyword}, replacing that level of it (as the tool's "
                           f"--{components[0].replace('_', '-')} and the others).")
    for keyword in ("mask", "out", "order"):
        text += _entry(keyword, *COMMON[keyword])
    return "\n".join(lines) + "\n" + text + TAIL


def fallback_docstring(effect, summary, settings):
    """The short docstring of an effect's function when the styles library cannot be used."""
    listed = ", ".join(f"{keyword}={default!r}" for keyword, _, _, default, _ in settings)
    why = _library.style_problem() or "not found"
    paragraphs = [summary, f"Calls {effect.entry_point}. image: H x W x 4 uint8, RGBA unless order='bgra'; mask: "
                           "H x W uint8 (default the image's alpha); out: the array to write (may be image). "
                           "Returns a new array, or out.",
                  f"Settings, with the tool's names and defaults: {listed}.",
                  f"Their units and ranges come from the styles library ({_library.STYLE_FILE_NAME}), which "
                  f"cannot be used: {why}."]
    return "\n\n".join(textwrap.fill(p, 100, break_on_hyphens=False) for p in paragraphs)
