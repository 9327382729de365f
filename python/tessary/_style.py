"""Layer styles: several effects on one layer in one call, through the styles library."""

import ctypes
import hashlib
import json
import math
import operator
import os
import threading
import weakref
from collections import namedtuple

import numpy as np

from . import _library
from ._effects import copy_swapped
from ._errors import _BY_STATUS, Error

TILES = "@tiles"
PIXELS = "@pixels"  # the pattern text of pixels given in code (an array or a Pillow image)
_MESSAGE = 4096
_ORDERS = ("rgba", "bgra")
_ORDER_NAMES = ("default", "listed")

PaddedSize = namedtuple("PaddedSize", "width height x y")
PaddedSize.__doc__ = "The size of a style's result and where the layer's top-left lands in it (x, y)."


class BadDocument(Error, ValueError):
    """A style, an effect, an option or a value refused; the message names its place, as the library
    words it ("effects[2].size: 300 is outside 0..250")."""

    status = 6

    def __init__(self, message, function="Style", entry_point=None):
        self.function = function
        self.entry_point = entry_point
        self.message = message
        Exception.__init__(self, message)


def _fail(function, entry_point, status, message=""):
    """Raises the tessary.Error subclass of a styles library status, with the library's message."""
    if status == BadDocument.status:
        raise BadDocument(message or f"{entry_point} refused the style", function, entry_point)
    exc = _BY_STATUS.get(status, Error)(function, entry_point, status)
    exc.message = message
    if message:
        exc.args = (f"{exc.args[0]}: {message}",)
    raise exc


def _text(buffer):
    return buffer.value.decode("utf-8", "replace")


def presets():
    """The names of the presets shipped in the styles library."""
    lib = _library.current_style()
    names = []
    while True:
        name = lib.VXS_PresetName(len(names))
        if name is None:
            return tuple(names)
        names.append(name.decode("utf-8"))


# ---- pictures in the library's order


def _is_pillow(value):
    return hasattr(value, "getbands") and hasattr(value, "mode")


def _swaps(order):
    if not isinstance(order, str) or order.lower() not in _ORDERS:
        raise ValueError(f"order expects 'rgba' or 'bgra', got {order!r}")
    return order.lower() == "rgba"


def _check_image(name, image):
    if not isinstance(image, np.ndarray):
        raise TypeError(f"{name} expects a numpy array of H x W x 4 uint8 or a Pillow image, "
                        f"got {type(image).__name__}")
    if image.dtype != np.uint8:
        raise TypeError(f"{name} expects dtype uint8, got {image.dtype}")
    if image.ndim != 3 or image.shape[2] != 4:
        raise ValueError(f"{name} expects shape H x W x 4, got {image.shape}")
    if image.shape[0] < 1 or image.shape[1] < 1:
        raise ValueError(f"{name} is empty: {image.shape}")
    if max(image.shape[:2]) >= 2**31 // 4:
        raise ValueError(f"{name} is too large for the library: {image.shape}")
    return image


def _bgra(name, value, swap):
    """(packed BGRA pixels, whether they are a copy of our own) from an array in the order given by swap
    or a Pillow image."""
    if _is_pillow(value):
        from ._pillow import to_rgba
        value, swap = to_rgba(value)[0], True
    value = _check_image(name, value)
    if swap:
        return copy_swapped(np.empty(value.shape, np.uint8), value), True
    packed = np.ascontiguousarray(value)
    return packed, packed is not value


def _mask(mask, height, width):
    if _is_pillow(mask):
        from ._pillow import mask_of
        mask = mask_of(mask)
    if not isinstance(mask, np.ndarray):
        raise TypeError(f"mask expects an H x W uint8 array or a Pillow image, got {type(mask).__name__}")
    if mask.dtype != np.uint8:
        raise TypeError(f"mask expects dtype uint8, got {mask.dtype}")
    if mask.shape != (height, width):
        raise ValueError(f"mask expects shape {(height, width)} (the image's H x W), got {mask.shape}")
    return np.ascontiguousarray(mask)


def _pad(pad):
    if isinstance(pad, str) and pad.lower() == "auto":
        return -1
    if isinstance(pad, bool) or not hasattr(pad, "__index__"):
        raise TypeError(f"pad expects 'auto' or a number of pixels, got {pad!r}")
    pad = operator.index(pad)
    if not 0 <= pad < 2**31:
        raise ValueError(f"pad expects 'auto' or a number of pixels from 0, got {pad}")
    return pad


def _threads(threads):
    """None (the library's default: the cores this process may use) or a thread count from 0 (0 is
    that default too)."""
    if threads is None:
        return None
    if isinstance(threads, bool) or not hasattr(threads, "__index__"):
        raise TypeError(f"threads expects a number of threads, got {threads!r}")
    threads = operator.index(threads)
    if threads < 0:
        raise ValueError(f"threads expects a number of threads from 1 (0 or None: the cores), got {threads}")
    return min(threads, 256)


def _at(at):
    if at is None:
        return 0, 0
    try:
        x, y = at
        x, y = operator.index(x), operator.index(y)
    except (TypeError, ValueError):
        raise TypeError(f"at expects (x, y) in pixels, got {at!r}") from None
    if not (-2**31 <= x < 2**31 and -2**31 <= y < 2**31):
        raise ValueError(f"at expects 32-bit coordinates, got {at!r}")
    return x, y


def _read_pattern(path, place):
    """The pixels of a pattern file, BGRA, as the tool reads a picture."""
    from ._pillow import to_rgba
    try:
        from PIL import Image
        with Image.open(path) as picture:
            rgba = to_rgba(picture)[0]
    except (OSError, ValueError, ImportError) as exc:
        raise BadDocument(f"{place}: cannot read the pattern {path}: {exc}") from exc
    return copy_swapped(rgba, rgba)


# ---- the keyword form as a document


def _value(value, place):
    """A Python setting as the document value the library checks."""
    if isinstance(value, (bool, str, int)) and not isinstance(value, np.generic):
        return value
    if isinstance(value, np.generic):
        return _value(value.item(), place)
    if isinstance(value, float):
        if not math.isfinite(value):
            raise BadDocument(f"{place}: {value!r} is not a finite number")
        return value
    if isinstance(value, os.PathLike):
        return os.fspath(value)
    if isinstance(value, (tuple, list)) and len(value) == 3:
        levels = []
        for level in value:
            if isinstance(level, bool) or not hasattr(level, "__index__") or not 0 <= operator.index(level) <= 255:
                raise BadDocument(f"{place}: {value!r} is not a colour (three levels 0..255)")
            levels.append(operator.index(level))
        return "#%02x%02x%02x" % tuple(levels)
    raise TypeError(f"{place}: cannot use {type(value).__name__} {value!r} as a setting")


def _document(effects, order, fill_opacity, opacity, name):
    """The JSON text of the keyword form, and the pattern pixels given in code (index -> RGBA array)."""
    doc = {"tessary-style": 1}
    if name is not None:
        doc["name"] = name
    doc["order"] = order
    doc["fill-opacity"] = _value(fill_opacity, "fill-opacity")
    doc["opacity"] = _value(opacity, "opacity")
    if isinstance(effects, (str, bytes, dict)) or not hasattr(effects, "__iter__"):
        raise TypeError("effects expects a list of (effect, {options}) pairs, {'effect': ...} dicts or names")
    listed, pixels = [], {}
    for k, item in enumerate(effects):
        place = f"effects[{k}]"
        if isinstance(item, str):
            kind, options = item, {}
        elif isinstance(item, dict):
            options = dict(item)
            if "effect" not in options:
                raise BadDocument(f"{place}: missing key 'effect' (the effect's name)")
            kind = options.pop("effect")
        elif isinstance(item, (tuple, list)) and len(item) == 2 and isinstance(item[1], dict):
            kind, options = item
        else:
            raise TypeError(f"{place}: expected (effect, {{options}}), {{'effect': ...}} or a name, got {item!r}")
        entry = {"effect": kind}
        for key, value in options.items():
            if not isinstance(key, str):
                raise TypeError(f"{place}: option names are text, got {key!r}")
            key = key.replace("_", "-")
            if key in entry:
                raise BadDocument(f"{place}: duplicate key '{key}'")
            if key == "pattern" and (isinstance(value, np.ndarray) or _is_pillow(value)):
                pixels[k] = value
                value = PIXELS
            entry[key] = _value(value, f"{place}.{key}")
        listed.append(entry)
    doc["effects"] = listed
    return json.dumps(doc), pixels


def _pattern_pixels(value, place):
    """RGBA array or Pillow image given in code -> packed BGRA copy."""
    try:
        return _bgra(place, value, True)[0]
    except (TypeError, ValueError) as exc:
        raise BadDocument(f"{exc} (an RGBA array, a Pillow image, a picture file or '{TILES}')") from None


def _rebuild(text, patterns):
    """A style from its canonical JSON and its pattern pixels (index, width, height, BGRA bytes)."""
    given = {i: np.frombuffer(data, np.uint8).reshape(h, w, 4) for i, w, h, data in patterns}
    return Style._parse(text.encode("utf-8"), bgra=given)


class Style:
    """A layer style: effects with their settings plus fill-opacity and opacity, drawn in one call.

    Style(effects, order="default", fill_opacity=100, opacity=100, name=None) takes the effects as
    (name, {option: value}) pairs, {"effect": name, ...} dicts or bare names, with the tool's effect and
    option names ('_' for '-' accepted) and values (names, "#rrggbb" or (r, g, b), numbers, True/False;
    a pattern as a file path, '@tiles', an RGBA array or a Pillow image). Style.from_json(text_or_path)
    and Style.preset(name) give the others. A style never changes: many threads may apply one at once.
    """

    def __init__(self, effects=(), *, order="default", fill_opacity=100, opacity=100, name=None):
        text, pixels = _document(effects, order, fill_opacity, opacity, name)
        bgra = {k: _pattern_pixels(v, f"effects[{k}].pattern") for k, v in pixels.items()}
        handle = self._parse_handle(text.encode("utf-8"), function="Style")
        self._setup(_library.current_style(), handle, bgra=bgra, folder=os.getcwd())

    # ---- making styles

    @staticmethod
    def _parse_handle(text, label=None, function="Style.from_json"):
        lib = _library.current_style()
        if len(text) >= 2**31:
            raise BadDocument("the document is larger than 2 GiB", function, "VXS_ParseStyle")
        handle = ctypes.c_void_p()
        message = ctypes.create_string_buffer(_MESSAGE)
        status = lib.VXS_ParseStyle(text, len(text), ctypes.byref(handle), message, _MESSAGE)
        if status:
            words = _text(message)
            _fail(function, "VXS_ParseStyle", status, f"{label}: {words}" if label else words)
        return handle.value

    @classmethod
    def _parse(cls, text, folder=None, label=None, bgra=None):
        style = cls.__new__(cls)
        style._setup(_library.current_style(), cls._parse_handle(text, label), bgra=bgra or {},
                     folder=folder or os.getcwd(), label=label)
        return style

    @classmethod
    def from_json(cls, source):
        """A style from a JSON document: its text (str or bytes) or a file (a path). A pattern-fill's
        pattern that is a file path is read relative to the style file's folder (for text, the current
        folder). Refusals raise BadDocument with the library's message (prefixed by the file's path)."""
        if isinstance(source, (bytes, bytearray, memoryview)):
            return cls._parse(bytes(source))
        if isinstance(source, str) and (source.lstrip("\ufeff \t\r\n").startswith("{") or "\n" in source):
            return cls._parse(source.encode("utf-8"))
        path = os.fspath(source)
        with open(path, "rb") as f:
            text = f.read()
        return cls._parse(text, folder=os.path.dirname(os.path.abspath(path)), label=os.fsdecode(path))

    @classmethod
    def preset(cls, name):
        """One of the presets shipped in the library, by name (tessary.presets() lists them)."""
        if not isinstance(name, str):
            raise TypeError(f"preset expects a name, got {name!r}")
        lib = _library.current_style()
        handle = ctypes.c_void_p()
        message = ctypes.create_string_buffer(_MESSAGE)
        status = lib.VXS_LoadPreset(name.encode("utf-8"), ctypes.byref(handle), message, _MESSAGE)
        if status:
            _fail("Style.preset", "VXS_LoadPreset", status, _text(message))
        style = cls.__new__(cls)
        style._setup(lib, handle.value, bgra={}, folder=os.getcwd())
        return style

    def _setup(self, lib, handle, bgra, folder, label=None):
        self._lib = lib
        self._handle = handle
        self._sizes = {}  # (width, height, pad) -> PaddedSize
        self._finalizer = weakref.finalize(self, lib.VXS_FreeStyle, handle)
        # Handles of the same style set to other thread counts (the threads are a setting of a
        # library style; this one keeps the default, and no handle changes once made).
        self._threaded = {}
        self._threaded_lock = threading.Lock()
        self._json = self._write()
        self._data = json.loads(self._json)
        self._patterns = {}
        for k, effect in enumerate(self._data["effects"]):
            if effect["effect"] != "pattern-fill":
                continue
            place = f"{label}: effects[{k}].pattern" if label else f"effects[{k}].pattern"
            if k in bgra:
                pixels = bgra[k]
            elif effect["pattern"] == TILES or not effect["enabled"]:
                continue
            elif effect["pattern"] == PIXELS:
                raise BadDocument(f"{place}: '{PIXELS}' stands for pixels given in code; a document names a "
                                  f"picture file or '{TILES}'")
            else:
                pixels = _read_pattern(os.path.join(folder, effect["pattern"]), place)
            pixels = np.ascontiguousarray(pixels)
            height, width = pixels.shape[:2]
            status = lib.VXS_SetPattern(handle, k, pixels.ctypes.data, width, height, 4 * width)
            if status:
                _fail("Style", "VXS_SetPattern", status, place)
            self._patterns[k] = pixels
        digest = hashlib.sha256(self._json.encode("utf-8"))
        for k, pixels in sorted(self._patterns.items()):
            digest.update(f"\0pattern {k} {pixels.shape[1]}x{pixels.shape[0]}\0".encode())
            digest.update(pixels.tobytes())
        self._digest = digest.hexdigest()

    def _write(self):
        length = ctypes.c_int32()
        status = self._lib.VXS_WriteStyle(self._handle, None, 0, ctypes.byref(length))
        if status:
            _fail("Style.to_json", "VXS_WriteStyle", status)
        text = ctypes.create_string_buffer(length.value + 1)
        status = self._lib.VXS_WriteStyle(self._handle, text, len(text), ctypes.byref(length))
        if status:
            _fail("Style.to_json", "VXS_WriteStyle", status)
        return text.raw[:length.value].decode("utf-8")

    # ---- reading

    def to_json(self):
        """The style as the library's canonical JSON text (every option, defaults included); from_json of
        it gives an equal style, and its to_json the same text."""
        return self._json

    @property
    def digest(self):
        """SHA-256 (hex) of the canonical JSON and of any pattern pixels attached: equal styles, equal digest."""
        return self._digest

    @property
    def name(self):
        return self._data.get("name")

    @property
    def order(self):
        return self._data["order"]

    @property
    def fill_opacity(self):
        return self._data["fill-opacity"]

    @property
    def opacity(self):
        return self._data["opacity"]

    @property
    def effects(self):
        """[(effect name, {option: value, "enabled": ...}), ...] as the canonical JSON holds them."""
        return [(e["effect"], {k: v for k, v in e.items() if k != "effect"}) for e in self._data["effects"]]

    def __eq__(self, other):
        return isinstance(other, Style) and self._digest == other._digest

    def __hash__(self):
        return hash(self._digest)

    def __repr__(self):
        parts = [e["effect"] + ("" if e["enabled"] else " (disabled)") for e in self._data["effects"]]
        head = f"<tessary.Style {self.name!r}" if self.name is not None else "<tessary.Style"
        extra = [f"{key} {self._data[key]}" for key, default in (("fill-opacity", 100), ("opacity", 100))
                 if self._data[key] != default]
        if self.order != "default":
            extra.insert(0, "order listed")
        return f"{head}: {', '.join(parts) or 'no effects'}" + (f"; {', '.join(extra)}" if extra else "") + ">"

    def _pattern_state(self):
        """The attached pattern pixels as (index, width, height, BGRA bytes), for _rebuild."""
        return tuple((k, p.shape[1], p.shape[0], p.tobytes()) for k, p in sorted(self._patterns.items()))

    def __reduce__(self):
        return _rebuild, (self._json, self._pattern_state())

    # ---- drawing

    def _handle_for(self, threads):
        """The library style that draws with threads (None or 0: the default handle itself)."""
        if not threads:
            return self._handle
        with self._threaded_lock:
            handle = self._threaded.get(threads)
            if handle is None:
                lib = self._lib
                text = self._json.encode("utf-8")
                out = ctypes.c_void_p()
                message = ctypes.create_string_buffer(_MESSAGE)
                status = lib.VXS_ParseStyle(text, len(text), ctypes.byref(out), message, _MESSAGE)
                if status:
                    _fail("Style.apply", "VXS_ParseStyle", status, _text(message))
                handle = out.value
                weakref.finalize(self, lib.VXS_FreeStyle, handle)
                for k, pixels in self._patterns.items():
                    height, width = pixels.shape[:2]
                    status = lib.VXS_SetPattern(handle, k, pixels.ctypes.data, width, height, 4 * width)
                    if status:
                        _fail("Style.apply", "VXS_SetPattern", status)
                status = lib.VXS_SetThreads(handle, threads)
                if status:
                    _fail("Style.apply", "VXS_SetThreads", status)
                self._threaded[threads] = handle
            return handle

    def padded_size(self, width, height, pad="auto"):
        """PaddedSize(width, height, x, y): the size apply gives a width x height layer without a backdrop,
        and where the layer's top-left lands in it. pad: 'auto' (what the effects reach), or pixels a side."""
        width, height, pad = operator.index(width), operator.index(height), _pad(pad)
        if not (0 < width < 2**31 and 0 < height < 2**31):
            raise ValueError(f"padded_size expects a width and height from 1, got {width} x {height}")
        key = (width, height, pad)
        size = self._sizes.get(key)
        if size is None:
            # With pad auto the library measures the reach by drawing on a probe, which can cost as much
            # as a small picture's render: pictures of one size, as in a batch, measure it once.
            values = [ctypes.c_int32() for _ in range(4)]
            status = self._lib.VXS_GetPaddedSize(self._handle, width, height, pad,
                                                 *[ctypes.byref(v) for v in values])
            if status:
                _fail("Style.padded_size", "VXS_GetPaddedSize", status)
            size = PaddedSize(*(v.value for v in values))
            if len(self._sizes) >= 256:
                self._sizes.clear()
            self._sizes[key] = size
        return size

    def apply(self, image, mask=None, backdrop=None, pad="auto", at=None, order="rgba", threads=None):
        """Draws the style on a layer; returns a new picture of the same kind (array or Pillow image).

        image: H x W x 4 uint8 (RGBA, or the library's BGRA with order='bgra') or a Pillow image.
        mask: the shape, H x W uint8 or a Pillow image (default: the layer's alpha).
        pad: 'auto' grows the canvas by what the effects reach, N by N pixels a side, 0 keeps the size
        (padded_size tells the result's size and the layer's place in it).
        backdrop: a picture (array in the same order, or Pillow) the finished layer is composited onto with
        the style's opacity; the result then has the backdrop's size, with the layer's top-left at `at`
        (x, y; default (0, 0)), clipped.
        threads: how many threads draw this picture: None (default) or 0 the processor cores this process
        may use, 1 one thread, N threads (at most 256). The bytes are the same for every count.
        """
        swap = _swaps(order)
        pillow = _is_pillow(image)
        src, owned = _bgra("image", image, swap)
        height, width = src.shape[:2]
        if mask is not None:
            mask = _mask(mask, height, width)
        if backdrop is None and at is not None:
            raise ValueError("at places the layer on a backdrop, and no backdrop is given")
        x, y = _at(at)
        pad_value = _pad(pad)
        handle = self._handle_for(_threads(threads))
        if backdrop is None:
            size = self.padded_size(width, height, pad)
            back = None
            if owned and (size.width, size.height) == (width, height):
                dest = src  # drawn in place on our own copy
            else:
                dest = np.empty((size.height, size.width, 4), np.uint8)
        else:
            back, back_owned = _bgra("backdrop", backdrop, swap)
            dest = back if back_owned else np.empty_like(back)
        dest_height, dest_width = dest.shape[:2]
        message = ctypes.create_string_buffer(_MESSAGE)
        status = self._lib.VXS_Render(
            handle, src.ctypes.data, width, height, 4 * width,
            None if mask is None else mask.ctypes.data, pad_value,
            dest.ctypes.data, dest_width, dest_height, 4 * dest_width,
            None if back is None else back.ctypes.data, 4 * dest_width, x, y, message, _MESSAGE)
        if status:
            _fail("Style.apply", "VXS_Render", status, _text(message))
        if pillow:
            from PIL import Image
            return Image.fromarray(copy_swapped(dest, dest), "RGBA")
        return copy_swapped(dest, dest) if swap else dest


def coerce(style):
    """A Style from a Style, JSON text, a style file's path or a preset's name (what --style takes)."""
    if isinstance(style, Style):
        return style
    if isinstance(style, (bytes, bytearray)) or (isinstance(style, str) and style.lstrip().startswith("{")):
        return Style.from_json(style)
    if isinstance(style, os.PathLike) or (isinstance(style, str) and os.path.exists(style)):
        return Style.from_json(style)
    if isinstance(style, str):
        try:
            return Style.preset(style)
        except BadDocument as exc:
            raise BadDocument(f"{style!r} is neither a style file nor a preset ({', '.join(presets())})",
                              "Style", "VXS_LoadPreset") from exc
    raise TypeError(f"style expects a tessary.Style, JSON text, a style file or a preset name, got {style!r}")
