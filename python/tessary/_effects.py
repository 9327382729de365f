"""The effects on numpy arrays, with the command-line tool's names and defaults."""

import inspect
import math
import operator
import os
import re
import sys
import warnings

import numpy as np

from . import _library, _tables
from ._errors import Error, raise_for
from ._names import (BLEND_MODES, CONTOURS, GRADIENT_PRESETS, GRADIENT_STYLES, STROKE_POSITIONS, lookup,
                     normalize)

ORDERS = ("rgba", "bgra")
TILES = "@tiles"

# ---- settings: each kind turns a Python value into what the entry point takes; a value it cannot take
# raises ValueError naming the parameter and the value ("position=7: expects outside, inside or center")


def _given(value):
    """A value as a message shows it after "name=": 7, 'around', (1, 2, 300)."""
    if isinstance(value, (np.generic,)):
        value = value.item()
    return repr(value)


def _int32(name, value):
    if isinstance(value, bool) or not hasattr(value, "__index__"):
        raise TypeError(f"{name} expects an integer, got {value!r}")
    number = operator.index(value)
    if not -2**31 <= number < 2**31:
        raise ValueError(f"{name}={number}: expects a 32-bit integer (-2147483648..2147483647)")
    return number


def _number(name, value):
    if isinstance(value, (bool, str)) or not isinstance(value, (int, float, np.integer, np.floating)):
        raise TypeError(f"{name} expects a number, got {value!r}")
    number = float(value)
    single = float(np.float32(number)) if math.isfinite(number) and abs(number) < 3.4e38 else math.inf
    if not math.isfinite(single):
        raise ValueError(f"{name}={_given(value)}: expects a finite number (single precision)")
    return single


def _switch(name, value):
    if isinstance(value, bool):
        return int(value)
    if isinstance(value, str):
        word = normalize(value)
        if word in ("yes", "on", "true"):
            return 1
        if word in ("no", "off", "false"):
            return 0
        try:
            return _int32(name, int(value))
        except ValueError:
            raise ValueError(f"{name}={value!r}: expects yes, no or an integer") from None
    return _int32(name, value)


def _named(names, label):
    """A name of the tool or its number; other names and numbers (which the library refuses) raise."""
    def convert(name, value):
        number = lookup(names, value)
        if number is None:
            if not isinstance(value, (str, int, np.integer)) or isinstance(value, bool):
                raise TypeError(f"{name} expects a {label} name or number, got {value!r}")
            raise ValueError(f"{name}={_given(value)}: expects {_tables.choices(names)} "
                             f"(or a number 0..{len(names) - 1})")
        return number
    return convert


_blend_mode = _named(BLEND_MODES, "blend-mode")
_gradient_style = _named(GRADIENT_STYLES[:5], "gradient-style")  # shape-burst is a stroke's (tessary.Style)
_gradient_preset = _named(GRADIENT_PRESETS, "gradient preset")
_contour_preset = _named(CONTOURS, "contour")
_position = _named(STROKE_POSITIONS, "stroke position")

_BARE_HEX = re.compile(r"[0-9a-fA-F]{6}\Z")


def _color(name, value):
    """(red, green, blue) from colour text as the tool takes it (through the styles library's parser;
    without it, #rrggbb) or a 3-sequence of levels."""
    if isinstance(value, str):
        bare = value[1:] if value.startswith("#") else value
        if _BARE_HEX.match(bare):  # #rrggbb, and rrggbb without '#' as the package always took it
            return tuple(int(bare[k:k + 2], 16) for k in (0, 2, 4))
        parsed = _tables.parse_color(name, value)
        if parsed is None:
            raise ValueError(f"{name}: {value!r} is not a colour #rrggbb (the other forms of the tool's colours "
                             f"need the styles library, {_library.STYLE_FILE_NAME})")
        return parsed
    try:
        levels = tuple(value)
    except TypeError:
        raise TypeError(f"{name} expects colour text ('#rrggbb', ...) or (red, green, blue), got {value!r}") from None
    if len(levels) != 3:
        raise ValueError(f"{name}={_given(value)}: expects three levels (red, green, blue)")
    return tuple(_level(name, v) for v in levels)


def _level(name, value):
    level = _int32(name, value)
    if not 0 <= level <= 255:
        raise ValueError(f"{name}={level}: expects a level 0..255")
    return level


def curve_table(contour="linear"):
    """The 256-entry contour table of a preset (a name of the tool or 0..7), from the library."""
    preset = _contour_preset("contour", contour)
    return _preset_curve(_library.current(), preset).copy()


def _preset_curve(lib, preset):
    table = lib.curves.get(preset)
    if table is None:
        # The library reports nothing when it writes no table: fill over two
        # different patterns and require the same result from both.
        first = np.arange(256, dtype=np.uint8)
        second = ~first
        lib.VX_GetCurveTable(preset, first.ctypes.data)
        lib.VX_GetCurveTable(preset, second.ctypes.data)
        if not np.array_equal(first, second):
            raise Error("curve_table", "VX_GetCurveTable", -1)
        first.flags.writeable = False
        table = lib.curves[preset] = first
    return table


def _contour(name, value, lib):
    if isinstance(value, (str, int, np.integer)) and not isinstance(value, bool):
        return _preset_curve(lib, _contour_preset(name, value))
    table = np.asarray(value)
    if table.dtype != np.uint8:
        raise TypeError(f"{name} expects a contour name, 0..7 or 256 uint8 levels, got dtype {table.dtype}")
    if table.shape != (256,):
        raise ValueError(f"{name} expects 256 levels, got shape {table.shape}")
    return np.ascontiguousarray(table)


def tiles(order="rgba"):
    """The tool's built-in 24 x 24 pattern tile, '@tiles'."""
    y, x = np.mgrid[0:24, 0:24]
    dark = ((x // 12) + (y // 12)) % 2 == 0
    diagonal = np.abs(x - y) < 2
    blue = np.where(diagonal, 240, np.where(dark, 120, 60))
    green = np.where(diagonal, 240, np.where(dark, 60, 160))
    red = np.where(diagonal, 240, np.where(dark, 40, 220))
    channels = (red, green, blue) if _swaps(order) else (blue, green, red)
    return np.dstack(channels + (np.full_like(red, 255),)).astype(np.uint8)


def _pattern(name, value, swap):
    """The pattern as (array in the library's order, its row pitch)."""
    if isinstance(value, str):
        if value != TILES:
            raise ValueError(f"{name} expects an H x W x 4 uint8 array or {TILES!r}, got {value!r}")
        return tiles("bgra"), 96
    if hasattr(value, "mode") and hasattr(value, "getbands"):  # a Pillow image
        from ._pillow import to_rgba
        value, swap = to_rgba(value)[0], True
    pattern = _check_image(name, value)
    pitch = None if swap else _pitch(pattern)
    if pitch is None:
        pattern = _copy(pattern, 4 * pattern.shape[1], swap)
        pitch = 4 * pattern.shape[1]
    return pattern, pitch


# ---- arrays


def _swaps(order):
    if not isinstance(order, str) or order.lower() not in ORDERS:
        raise ValueError(f"order expects 'rgba' or 'bgra', got {order!r}")
    return order.lower() == "rgba"


def _check_image(name, image, colour_only=False):
    """The array checked; with colour_only, an H x W x 3 array (no alpha) is taken as opaque: a copy with
    alpha 255."""
    if not isinstance(image, np.ndarray):
        raise TypeError(f"{name} expects a numpy array of H x W x 4 uint8, got {type(image).__name__}")
    if image.dtype != np.uint8:
        raise TypeError(f"{name} expects dtype uint8, got {image.dtype}")
    if colour_only and image.ndim == 3 and image.shape[2] == 3:
        opaque = np.empty(image.shape[:2] + (4,), np.uint8)
        opaque[..., :3] = image
        opaque[..., 3] = 255
        image = opaque
    if image.ndim != 3 or image.shape[2] != 4:
        raise ValueError(f"{name} expects shape H x W x 4{' (or H x W x 3)' if colour_only else ''}, "
                         f"got {image.shape}")
    height, width = image.shape[:2]
    if height < 1 or width < 1:
        raise ValueError(f"{name} is empty: {image.shape}")
    if 5 * width >= 2**31 or height * 4 * width >= 2**31:
        raise ValueError(f"{name} is too large for the library: {image.shape}")
    return image


def _pitch(image):
    """The row pitch to pass as Stride, or None when the rows cannot be passed as they lie."""
    height, width = image.shape[:2]
    rows, pixels, channels = image.strides
    if channels != 1 or (width > 1 and pixels != 4):
        return None
    pitch = rows if height > 1 else 4 * width
    if not 4 * width <= pitch < 5 * width or pitch * height >= 2**31:  # the library's 32-bit offsets
        return None
    return pitch


def _empty(height, width, pitch):
    """An H x W x 4 array whose rows lie pitch bytes apart."""
    if pitch == 4 * width:
        return np.empty((height, width, 4), np.uint8)
    rows = np.empty((height, pitch), np.uint8)
    return np.lib.stride_tricks.as_strided(rows, (height, width, 4), (pitch, 4, 1), writeable=True)


def _copy(image, pitch, swap=False):
    """A copy of image with rows pitch bytes apart, red and blue exchanged when swap."""
    target = _empty(image.shape[0], image.shape[1], pitch)
    if swap:
        copy_swapped(target, image)
    else:
        np.copyto(target, image)
    return target


_HIGH = np.uint32(0xFF00FF00)  # green and alpha stay
_LOW = np.uint32(0xFF)
_SHIFT = np.uint32(16)


def _pixels32(image):
    """The pixels as an H x W uint32 view when each pixel's four bytes lie together, else None."""
    if image.strides[2] != 1 or (image.shape[1] > 1 and image.strides[1] != 4):
        return None
    try:
        return image.view(np.uint32)[..., 0]
    except ValueError:
        return None


def copy_swapped(target, source):
    """Writes source into target with bytes 0 and 2 of every pixel exchanged (RGBA <-> BGRA).

    target may be source (a swap in place). Returns target.
    """
    if target is not source and np.may_share_memory(target, source):
        source = source.copy()
    t32, s32 = _pixels32(target), _pixels32(source)
    if t32 is None or s32 is None:
        red = source[..., 0].copy()
        target[..., 0] = source[..., 2]
        if target is not source:
            target[..., 1] = source[..., 1]
            target[..., 3] = source[..., 3]
        target[..., 2] = red
        return target
    height, width = t32.shape
    step = max(1, 65536 // width)  # blocks of rows that stay in the cache across the passes
    low = np.empty((min(step, height), width), np.uint32)
    high = np.empty_like(low)
    for y in range(0, height, step):
        s, t = s32[y:y + step], t32[y:y + step]
        lo, hi = low[:len(s)], high[:len(s)]
        np.right_shift(s, _SHIFT, out=lo)
        np.bitwise_and(lo, _LOW, out=lo)
        np.bitwise_and(s, _LOW, out=hi)
        np.left_shift(hi, _SHIFT, out=hi)
        np.bitwise_and(s, _HIGH, out=t)
        np.bitwise_or(t, lo, out=t)
        np.bitwise_or(t, hi, out=t)
    return target


def _check_out(out, height, width):
    out = _check_image("out", out)
    if out.shape[:2] != (height, width):
        raise ValueError(f"out is {out.shape[1]}x{out.shape[0]} but the image is {width}x{height}")
    if not out.flags.writeable:
        raise ValueError("out is read-only")
    return out


def _check_mask(mask, height, width):
    if not isinstance(mask, np.ndarray):
        raise TypeError(f"mask expects a numpy array of H x W uint8, got {type(mask).__name__}")
    if mask.dtype == np.bool_:
        mask = np.where(mask, np.uint8(255), np.uint8(0))  # True is inside the shape
    if mask.dtype != np.uint8:
        raise TypeError(f"mask expects dtype uint8, got {mask.dtype}")
    if mask.ndim != 2:
        raise ValueError(f"mask expects shape H x W, got {mask.shape}")
    if mask.shape != (height, width):
        raise ValueError(f"mask is {mask.shape[1]}x{mask.shape[0]} but the image is {width}x{height}")
    return np.ascontiguousarray(mask)


def _alpha_of(lib, image, pitch):
    height, width = image.shape[:2]
    mask = np.empty((height, width), np.uint8)
    status = lib.VX_GetAlphaChannel(image.ctypes.data, mask.ctypes.data, width, height, pitch)
    raise_for("alpha_channel", "VX_GetAlphaChannel", status)
    return mask


def alpha_channel(image, *, order="rgba", out=None):
    """The image's alpha channel as an H x W uint8 mask, taken by the library."""
    _swaps(order)  # byte 3 is alpha in both orders
    image = _check_image("image", image, colour_only=True)
    height, width = image.shape[:2]
    if out is not None:
        if not isinstance(out, np.ndarray) or out.dtype != np.uint8:
            raise TypeError("out expects an H x W uint8 array")
        if out.shape != (height, width):
            raise ValueError(f"out expects shape {(height, width)}, got {out.shape}")
        if not out.flags.writeable:
            raise ValueError("out is read-only")
    lib = _library.current()
    pitch = _pitch(image)
    if pitch is None:
        image, pitch = np.ascontiguousarray(image), 4 * width
    mask = _alpha_of(lib, image, pitch)
    if out is None:
        return mask
    np.copyto(out, mask)
    return out


# ---- the effects


class Option:
    def __init__(self, name, convert, default, components=False):
        self.name = name              # the tool's option name, "blend-mode"
        self.keyword = name.replace("-", "_")
        self.convert = convert
        self.default = default
        self.components = components  # a colour with --blue/--green/--red style parts

    @property
    def kind(self):
        """The table's kind of the option ("integer", "blend-mode", ...)."""
        return _KINDS[self.convert]

    def component_keywords(self):
        stem = self.keyword[:-len("color")]
        return [stem + part for part in ("blue", "green", "red")] if self.components else []


def _blend(default):
    return Option("blend-mode", _blend_mode, default)


def _opacity(default):
    return Option("opacity", _int32, default)


def _colour(default, name="color"):
    return Option(name, _color, default, components=True)


def _angle(default):
    return Option("angle", _number, default)


def _integer(name, default):
    return Option(name, _int32, default)


CONTOUR = Option("contour", _contour, "linear")


def _rgb(c):
    red, green, blue = c
    return (blue, green, red)


EFFECTS = {}


class Effect:
    def __init__(self, name, entry_point, options, arguments, doc, styled=None):
        self.name = name
        self.styled = styled  # settings dict -> the options of a style of this effect alone, or None
        self.keyword = name.replace("-", "_")
        self.entry_point = entry_point
        self.options = options
        self.arguments = arguments  # settings dict -> the arguments after Stride
        self.doc = doc
        EFFECTS[name] = self

    def settings(self, given, lib, swap):
        """Every option converted, from its default or the given value; raises before any call."""
        known = {o.keyword: o for o in self.options}
        parts = {}
        for o in self.options:
            if o.components:
                stem = o.keyword[:-len("color")]
                for k, part in enumerate(("red", "green", "blue")):
                    parts[stem + part] = (o.keyword, k)
        for key in given:
            if key not in known and key not in parts:
                raise TypeError(f"{self.keyword}() got an unexpected keyword argument {key!r}")
        values = {}
        table = _tables.options(self.name)
        notes = []
        for o in self.options:
            value = given.get(o.keyword, o.default)
            if o.convert is _contour:
                values[o.keyword] = _contour(o.keyword, value, lib)
            elif o.convert is _pattern:
                values[o.keyword] = _pattern(o.keyword, value, swap)
            else:
                values[o.keyword] = o.convert(o.keyword, value)
            if table is not None and o.convert in (_int32, _number):
                values[o.keyword], note = _tables.limit(o.keyword, table.get(o.name), values[o.keyword], value)
                if note:
                    notes.append(note)
        for key, (colour, k) in parts.items():
            if given.get(key) is not None:
                levels = list(values[colour])
                levels[k] = _level(key, given[key])
                values[colour] = tuple(levels)
        for note in notes:  # once every value is taken: a refused value raises without a warning first
            _warn(note)
        return values

    def signature(self):
        params = [inspect.Parameter("image", inspect.Parameter.POSITIONAL_OR_KEYWORD)]
        kw = inspect.Parameter.KEYWORD_ONLY
        for o in self.options:
            params.append(inspect.Parameter(o.keyword, kw, default=o.default))
            if o.components:
                stem = o.keyword[:-len("color")]
                params += [inspect.Parameter(stem + part, kw, default=None) for part in ("blue", "green", "red")]
        params += [inspect.Parameter("mask", kw, default=None), inspect.Parameter("out", kw, default=None),
                   inspect.Parameter("order", kw, default="rgba")]
        return inspect.Signature(params)

    def __call__(self, image, mask=None, out=None, order="rgba", **given):
        swap = _swaps(order)
        image = _check_image("image", image, colour_only=True)
        height, width = image.shape[:2]
        if out is not None:
            out = _check_out(out, height, width)
        if mask is not None:
            mask = _check_mask(mask, height, width)
        lib = _library.current()
        values = self.settings(given, lib, swap)
        styled = self.styled(values) if self.styled is not None else None
        if styled is not None:  # what the entry point cannot draw, drawn as the tool does: by the styles library
            from ._style import Style
            result = Style([(self.name, styled)]).apply(image, mask=mask, pad=0, order=order)
            return result if out is None else np.copyto(out, result) or out
        dest_pitch = _pitch(out) if out is not None else None

        # Src and Dest share one Stride; at most one copy of the picture is made.
        if swap:
            src = dest = _copy(image, dest_pitch or 4 * width, swap=True)
            if dest_pitch:
                dest = out
        else:
            src_pitch = _pitch(image)
            if dest_pitch:
                src = image if src_pitch == dest_pitch else _copy(image, dest_pitch)
                dest = out
            elif src_pitch == 4 * width and out is None:
                src, dest = image, np.empty((height, width, 4), np.uint8)
            elif src_pitch and out is not None:
                src, dest = image, _empty(height, width, src_pitch)
            else:
                src = dest = _copy(image, 4 * width)
        # The library reads Src, the mask and the pattern while it writes Dest: any of them that shares
        # Dest's memory (other than Src being exactly Dest, in place) is copied first.
        if src is not dest and not _same_view(src, dest) and np.may_share_memory(src, dest):
            src = _copy(src, _pitch(dest))
        if mask is not None and np.may_share_memory(mask, dest):
            mask = mask.copy()
        if "pattern" in values and np.may_share_memory(values["pattern"][0], dest):
            pattern = values["pattern"][0]
            values["pattern"] = (_copy(pattern, 4 * pattern.shape[1]), 4 * pattern.shape[1])
        arguments, keep = self.arguments(values)
        pitch = _pitch(src)
        if mask is None:
            mask = _alpha_of(lib, src, pitch)
        status = getattr(lib, self.entry_point)(src.ctypes.data, dest.ctypes.data, mask.ctypes.data,
                                                width, height, pitch, *arguments)
        del keep
        raise_for(self.keyword, self.entry_point, status)
        if out is None:
            return copy_swapped(dest, dest) if swap else dest
        if dest is out:
            return copy_swapped(out, out) if swap else out
        return copy_swapped(out, dest) if swap else np.copyto(out, dest) or out


def _same_view(a, b):
    """Whether two arrays are the same pixels: one start, one shape, one layout (in place)."""
    return a.ctypes.data == b.ctypes.data and a.shape == b.shape and a.strides == b.strides


def _curve(values):
    return values["contour"].ctypes.data


Effect("color-fill", "VX_FillWithColor",
       [_blend("normal"), _opacity(100), _colour("#d03020")],
       lambda s: ((s["blend_mode"], s["opacity"], *_rgb(s["color"])), None),
       "Paints one colour over the shape.")

Effect("drop-shadow", "VX_DropShadow",
       [_blend("normal"), _opacity(75), _colour("#000000"), _angle(120.0), _integer("distance", 5),
        _integer("spread", 0), _integer("size", 5), _integer("noise", 0), CONTOUR],
       lambda s: ((s["blend_mode"], s["opacity"], *_rgb(s["color"]), s["angle"], s["distance"], s["spread"],
                   s["size"], s["noise"], _curve(s)), s["contour"]),
       "A soft, offset copy of the shape behind the image (hidden where the image is opaque); blend_mode "
       "does nothing, as the shadow is always laid behind the image.")

Effect("inner-shadow", "VX_InnerShadow",
       [_blend("multiply"), _opacity(75), _colour("#000000"), _angle(120.0), _integer("distance", 5),
        _integer("choke", 0), _integer("size", 5), _integer("noise", 0), CONTOUR],
       lambda s: ((s["blend_mode"], s["opacity"], *_rgb(s["color"]), s["angle"], s["distance"], s["choke"],
                   s["size"], s["noise"], _curve(s)), s["contour"]),
       "A shadow inside the shape along the edges facing the light.")

Effect("gloss", "VX_Gloss",
       [_blend("multiply"), _opacity(50), _colour("#000000"), _angle(19.0), _integer("distance", 11),
        _integer("size", 14), Option("invert", _switch, True), CONTOUR],
       lambda s: ((s["blend_mode"], s["opacity"], *_rgb(s["color"]), s["angle"], s["distance"], s["size"],
                   s["invert"], _curve(s)), s["contour"]),
       "Soft bands inside the shape from two opposite offsets.")

Effect("stroke", "VX_Stroke",
       [_blend("normal"), _opacity(100), _colour("#ff0000"), _integer("size", 3),
        Option("position", _position, "outside"), _integer("soften", 0), Option("invert-stroke", _switch, False),
        _integer("noise", 0), CONTOUR],
       lambda s: ((s["blend_mode"], s["opacity"], *_rgb(s["color"]), s["size"], s["position"], s["soften"],
                   s["invert_stroke"], s["noise"], _curve(s)), s["contour"]),
       "An outline outside, inside or centred on the edge.")

Effect("gradient-fill", "VX_FillWithGradient",
       [_blend("normal"), _opacity(100), _angle(90.0), _integer("scale", 100), Option("reverse", _switch, False),
        Option("suppress-ramp", _switch, False), Option("smooth", _switch, False),
        Option("gradient-style", _gradient_style, "linear"), Option("preset", _gradient_preset, "black-white")],
       lambda s: ((s["blend_mode"], s["opacity"], s["angle"], s["scale"], s["reverse"], s["suppress_ramp"],
                   s["smooth"], s["gradient_style"], s["preset"]), None),
       "Paints a built-in gradient over the shape; suppress_ramp does nothing, as the library always builds "
       "the ramp; diamond is drawn by the styles library.",
       lambda s: None if s["gradient_style"] != 4 else {
           "blend-mode": BLEND_MODES[s["blend_mode"]], "opacity": s["opacity"], "angle": s["angle"],
           "scale": s["scale"], "reverse": bool(s["reverse"]), "smooth": bool(s["smooth"]),
           "gradient-style": "diamond", "preset": GRADIENT_PRESETS[s["preset"]]})

Effect("pattern-fill", "VX_FillWithPattern",
       [_blend("normal"), _opacity(100), Option("pattern", _pattern, TILES), _integer("scale", 100)],
       lambda s: ((s["blend_mode"], s["opacity"], s["pattern"][0].ctypes.data, s["pattern"][0].shape[1],
                   s["pattern"][0].shape[0], s["pattern"][1], s["scale"]), s["pattern"]),
       "A pattern picture (H x W x 4 uint8 in the image's order, a Pillow image or '@tiles'),\n"
       "resized, repeated from the top-left corner over the shape.")

Effect("bevel", "VX_BevelAndEmboss",
       [_integer("size", 5), _integer("soften", 0), _angle(120.0), Option("altitude", _number, 30.0),
        _integer("depth", 64), Option("highlight-blend-mode", _blend_mode, "screen"),
        _integer("highlight-opacity", 75), _colour("#ffffff", "highlight-color"),
        Option("shadow-blend-mode", _blend_mode, "multiply"), _integer("shadow-opacity", 75),
        _colour("#000000", "shadow-color")],
       lambda s: ((s["size"], s["soften"], s["angle"], s["altitude"], s["depth"], s["highlight_blend_mode"],
                   s["highlight_opacity"], *_rgb(s["highlight_color"]), s["shadow_blend_mode"],
                   s["shadow_opacity"], *_rgb(s["shadow_color"])), None),
       "A raised relief of the shape's inner edge, lit sides highlighted and the others shaded.")


_KINDS = {_int32: "integer", _number: "number", _switch: "switch", _color: "color", _blend_mode: "blend-mode",
          _contour: "contour", _position: "position", _gradient_style: "gradient-style",
          _gradient_preset: "gradient-preset", _pattern: "pattern"}

_PACKAGE = os.path.dirname(os.path.abspath(__file__))


def _warn(text):
    """A UserWarning attributed to the first caller outside the package."""
    frame, level = sys._getframe(0), 1
    while frame is not None and os.path.dirname(os.path.abspath(frame.f_code.co_filename)) == _PACKAGE:
        frame, level = frame.f_back, level + 1
    warnings.warn(text, UserWarning, stacklevel=level)


def _function(effect):
    def run(image, *, mask=None, out=None, order="rgba", **settings):
        return effect(image, mask=mask, out=out, order=order, **settings)

    run.__name__ = run.__qualname__ = effect.keyword
    run.__module__ = "tessary"  # where users find it (and where pickle looks it up)
    run.__signature__ = effect.signature()
    run.effect = effect
    return run


FUNCTIONS = {name: _function(effect) for name, effect in EFFECTS.items()}


def document():
    """Writes every effect function's docstring: from the styles library's table (every parameter's unit,
    range and default), or a short text without it. Run at import and again by tessary.load."""
    for name, function in FUNCTIONS.items():
        effect = EFFECTS[name]
        settings = [(o.keyword, o.name, o.kind, o.default, o.component_keywords()) for o in effect.options]
        function.__doc__ = (_tables.docstring(effect, settings)
                            or _tables.fallback_docstring(effect, effect.doc, settings))


document()


def find_effect(name):
    """The effect for a tool name ('drop-shadow', 'Drop_Shadow') or entry point ('VX_DropShadow')."""
    def squash(text):
        text = normalize(text).replace("-", "")
        return text[2:] if text.startswith("vx") else text

    wanted = squash(name)
    for effect in EFFECTS.values():
        if wanted in (squash(effect.name), squash(effect.entry_point)):
            return effect
    if wanted in ("alphachannel", "getalphachannel"):
        return "alpha-channel"
    styled = [e for e, entry in (_tables.effects() or {}).items() if entry.get("style-only")]
    for effect in styled:
        if wanted == squash(effect):
            raise ValueError(f"{effect} is drawn by the styles library only: tessary.Style([({effect!r}, {{...}})])")
    raise ValueError(f"unknown effect {name!r}; effects: {', '.join(list(EFFECTS) + ['alpha-channel'])}")
