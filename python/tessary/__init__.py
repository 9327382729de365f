"""Tessary layer effects on numpy arrays (and Pillow images), through the shared library.

Each effect takes an H x W x 4 uint8 array, RGBA by default (order="bgra" for the library's own byte
order), every setting as a keyword with the command-line tool's name and default, an optional H x W
uint8 mask (default: the image's alpha) and an optional out array (which may be the image itself).
tessary.Style draws several effects in one call through the styles library; tessary.batch renders many
pictures side by side, and tessary.dask (imported on first use) across a Dask cluster.
"""

from ._effects import FUNCTIONS as _FUNCTIONS
from ._effects import alpha_channel, copy_swapped, curve_table, find_effect, tiles
from ._errors import (Error, InvalidParameter, LibraryError, NotSingleChannel, NullReference, OutOfMemory,
                      UnsupportedChannels)
from ._names import BLEND_MODES, CONTOURS, GRADIENT_PRESETS, GRADIENT_STYLES, STROKE_POSITIONS
from ._pillow import apply
from ._style import BadDocument, PaddedSize, Style, presets
from ._batch import BatchResult, batch

__version__ = "0.1.0"

color_fill = _FUNCTIONS["color-fill"]
drop_shadow = _FUNCTIONS["drop-shadow"]
inner_shadow = _FUNCTIONS["inner-shadow"]
gloss = _FUNCTIONS["gloss"]
stroke = _FUNCTIONS["stroke"]
gradient_fill = _FUNCTIONS["gradient-fill"]
pattern_fill = _FUNCTIONS["pattern-fill"]
bevel = _FUNCTIONS["bevel"]

EFFECTS = tuple(_FUNCTIONS) + ("alpha-channel",)


def load(path=None):
    """Uses the library at path (or searches again when path is None) for every later call.

    Returns the library's absolute path. Raises LibraryError, an ImportError, when it cannot be used. The
    effect functions' docstrings are written again from the styles library beside it.
    """
    from . import _effects, _library
    found = _library.load(path)
    _effects.document()
    return found


def library_path():
    """The path of the library in use, loading it first if needed."""
    from ._library import current
    return current().path


def library_version():
    """The version of the library in use ("0.1.0"), as its file states it, loading it first if needed.

    On Linux, from the library's package note (or, for a library built without one, its real file name
    libtessary.so.MAJOR.MINOR.PATCH); on Windows, from the DLL's version resource. None when the file
    does not say.
    """
    from ._library import current
    return current().version


def style_library_path():
    """The path of the styles library in use, loading it first if needed."""
    from ._library import current_style
    return current_style().path


def __getattr__(name):
    if name == "dask":  # tessary.dask needs dask and distributed, so it is imported on first use
        import importlib
        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")


__all__ = [
    "color_fill", "drop_shadow", "inner_shadow", "gloss", "stroke", "gradient_fill", "pattern_fill", "bevel",
    "alpha_channel", "curve_table", "apply", "load", "library_path", "library_version", "find_effect", "tiles", "copy_swapped",
    "Error", "InvalidParameter", "OutOfMemory", "NullReference", "NotSingleChannel", "UnsupportedChannels",
    "LibraryError", "BLEND_MODES", "CONTOURS", "GRADIENT_PRESETS", "GRADIENT_STYLES", "STROKE_POSITIONS",
    "EFFECTS", "Style", "BadDocument", "PaddedSize", "presets", "style_library_path", "batch", "BatchResult",
]

for _cls in (Error, InvalidParameter, OutOfMemory, NullReference, NotSingleChannel, UnsupportedChannels,
             LibraryError, BadDocument, Style, PaddedSize, BatchResult):
    _cls.__module__ = __name__
del _cls
