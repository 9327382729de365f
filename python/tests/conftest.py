import os
import sys

import numpy as np
import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
PACKAGE_ROOT = os.path.dirname(HERE)
REPO = os.path.dirname(PACKAGE_ROOT)
BUILD = os.environ.get("TESSARY_BUILD", os.path.join(REPO, "build", "linux"))

# Run from the source tree: the package beside these tests, the library and tool of the build tree.
sys.path.insert(0, PACKAGE_ROOT)
os.environ.setdefault("TESSARY_LIBRARY", os.path.join(BUILD, "lib", "libtessary.so.0"))
os.environ.setdefault("TESSARY_TOOL", os.path.join(BUILD, "bin", "tessary"))

import tessary  # noqa: E402


def picture(height=37, width=53, seed=7):
    """RGBA: colour ramps, noise, and an alpha shape with hard, soft and half-transparent parts."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width]
    rgba = np.empty((height, width, 4), np.uint8)
    rgba[..., 0] = (x * 255 // max(width - 1, 1))
    rgba[..., 1] = (y * 255 // max(height - 1, 1))
    rgba[..., 2] = rng.integers(0, 256, (height, width))
    disc = np.hypot(x - width * 0.4, y - height * 0.5) / (min(height, width) * 0.33)
    alpha = np.clip((1.2 - disc) * 400, 0, 255)
    box = (x > width * 0.6) & (x < width * 0.9) & (y > height * 0.15) & (y < height * 0.8)
    alpha = np.where(box, 160, alpha)
    rgba[..., 3] = alpha.astype(np.uint8)
    return rgba


@pytest.fixture(scope="session")
def described():
    """The styles library's description of the effects, read here without the package: {name: entry}."""
    import ctypes
    import json
    path = os.environ.get("TESSARY_STYLE_LIBRARY") or os.path.join(
        os.path.dirname(os.environ["TESSARY_LIBRARY"]), "libtessary-style.so.0")
    assert os.path.exists(path), f"the styles library is not at {path} (set TESSARY_STYLE_LIBRARY)"
    ctypes.CDLL(os.path.realpath(os.environ["TESSARY_LIBRARY"]), mode=ctypes.RTLD_GLOBAL)
    describe = ctypes.CDLL(path).VXS_DescribeEffects
    describe.restype = ctypes.c_char_p
    return {effect["name"]: effect for effect in json.loads(describe())["effects"]}


@pytest.fixture(scope="session")
def tool():
    path = os.environ["TESSARY_TOOL"]
    assert os.access(path, os.X_OK), f"the tessary tool is not at {path} (set TESSARY_TOOL)"
    return path


@pytest.fixture
def library():
    return tessary._library.current()


def function_options(entry):
    """The options of a table entry that the effect functions take: not 'enabled', not style-only ones."""
    return [o for o in entry["options"] if o["name"] != "enabled" and not o.get("style-only")]


def function_effects(described):
    """{name: entry} of the effects that have a function (a style-only effect is tessary.Style's alone)."""
    return {name: entry for name, entry in described.items() if not entry.get("style-only")}
