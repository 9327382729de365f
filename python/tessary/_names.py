"""The names the command-line tool gives to the library's enumerations."""

import re

BLEND_MODES = (
    "normal", "dissolve", "darken", "multiply", "color-burn", "linear-burn",
    "darker-color", "lighten", "screen", "color-dodge", "linear-dodge",
    "lighter-color", "overlay", "soft-light", "hard-light", "vivid-light",
    "linear-light", "pin-light", "hard-mix", "difference", "exclusion",
    "subtract", "divide",
)

CONTOURS = ("linear", "peak", "valley", "late-rise", "dip", "s-shape", "fast-rise", "wave")

STROKE_POSITIONS = ("outside", "inside", "center")

# diamond is drawn by the styles library (gradient_fill draws it through tessary.Style); shape-burst is a
# stroke's gradient only (tessary.Style).
GRADIENT_STYLES = ("linear", "radial", "angle", "reflected", "diamond", "shape-burst")

GRADIENT_PRESETS = (
    "black-white", "black-transparent", "red-green", "violet-orange",
    "blue-red-yellow", "blue-yellow-blue", "transparent-rainbow",
)

STATUS_NAMES = (
    "VX_STATUS_OK", "VX_STATUS_INVALID_PARAMETER", "VX_STATUS_OUT_OF_MEMORY",
    "VX_STATUS_NULL_REFERENCE", "VX_STATUS_NOT_SINGLE_CHANNEL",
    "VX_STATUS_UNSUPPORTED_CHANNELS",
)

_INTEGER = re.compile(r"[+-]?[0-9]+\Z")


def normalize(text):
    """Spelling as the tool accepts it: case, '_' or ' ' for '-', 'colour'."""
    return text.replace("_", "-").replace(" ", "-").lower().replace("colour", "color")


def lookup(names, value):
    """The number of a name (or of a number given as int or text), else None."""
    if isinstance(value, str):
        if _INTEGER.match(value):
            value = int(value)
        else:
            wanted = normalize(value)
            return names.index(wanted) if wanted in names else None
    if isinstance(value, bool):
        return None
    try:
        number = value.__index__()
    except (AttributeError, TypeError):
        return None
    return number if 0 <= number < len(names) else None


def status_name(status):
    return STATUS_NAMES[status] if 0 <= status < len(STATUS_NAMES) else "unknown status"
