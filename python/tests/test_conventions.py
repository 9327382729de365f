"""Arrays as numpy users hold them: apply on arrays, RGB and grey pictures, bool masks, overlapping out,
mask and pattern buffers; the library's version."""

import os
import re
import shutil
import subprocess
import sys

import numpy as np
import pytest

import tessary
from conftest import PACKAGE_ROOT, REPO, picture


def opaque(rgba):
    out = rgba.copy()
    out[..., 3] = 255
    return out


@pytest.mark.parametrize("effect, settings", [("stroke", {"size": 2}), ("bevel", {"size": 3}),
                                              ("gradient-fill", {"preset": "red-green"})])
def test_rgb_and_grey_arrays_are_opaque_pictures(effect, settings):
    rgba = picture()
    rgb = np.ascontiguousarray(rgba[..., :3])
    want = tessary.apply(opaque(rgba), effect, **settings)
    assert isinstance(want, np.ndarray) and want.shape == rgba.shape
    np.testing.assert_array_equal(tessary.apply(rgb, effect, **settings), want)
    function = getattr(tessary, effect.replace("-", "_"))
    np.testing.assert_array_equal(function(rgb, **settings), want)
    np.testing.assert_array_equal(function(rgb[..., ::-1].copy(), order="bgra", **settings),
                                  want[..., [2, 1, 0, 3]])
    grey = np.ascontiguousarray(rgba[..., 1])
    np.testing.assert_array_equal(tessary.apply(grey, effect, **settings),
                                  tessary.apply(opaque(np.dstack((grey, grey, grey, grey))), effect, **settings))
    # The array given to apply is left as it was.
    kept = rgb.copy()
    tessary.apply(rgb, effect, **settings)
    np.testing.assert_array_equal(rgb, kept)


def test_bool_masks_are_0_and_255():
    rgba = picture()
    inside = np.zeros(rgba.shape[:2], bool)
    inside[5:30, 10:40] = True
    levels = np.where(inside, 255, 0).astype(np.uint8)
    np.testing.assert_array_equal(tessary.color_fill(rgba, mask=inside), tessary.color_fill(rgba, mask=levels))
    np.testing.assert_array_equal(tessary.apply(rgba, "stroke", mask=inside),
                                  tessary.apply(rgba, "stroke", mask=levels))
    np.testing.assert_array_equal(tessary.apply(rgba, "alpha-channel", mask=inside)[..., 0], levels)


def _buffer(height, width, seed):
    """Random bytes with room for an H x W x 4 picture and then some, as one flat array."""
    return np.random.default_rng(seed).integers(0, 256, (height + 2) * (width + 2) * 4, dtype=np.uint8)


@pytest.mark.parametrize("effect, settings", [("stroke", {"size": 3}), ("drop-shadow", {"distance": 3}),
                                              ("bevel", {"size": 4})])
def test_out_overlapping_image_gives_what_separate_arrays_give(effect, settings):
    function = getattr(tessary, effect.replace("-", "_"))
    height, width = 21, 30
    big = _buffer(height, width, 1).reshape(height + 2, (width + 2) * 4)
    image = big[:height, :4 * width].reshape(height, width, 4)
    out = big[1:height + 1, 4:4 * width + 4].reshape(height, width, 4)  # one row down, one pixel right
    assert np.may_share_memory(image, out)
    want = function(image.copy(), order="bgra", **settings)
    assert function(image, out=out, order="bgra", **settings) is out
    np.testing.assert_array_equal(out, want)


def test_mask_and_pattern_inside_out_are_read_before_out_is_written():
    height, width = 20, 24
    flat = _buffer(height, width, 2)
    out = flat[:height * width * 4].reshape(height, width, 4)
    image = picture(height, width)
    mask = flat[:height * width].reshape(height, width)  # the first rows of out's bytes
    want = tessary.color_fill(image, mask=mask.copy(), order="bgra")
    tessary.color_fill(image, mask=mask, out=out, order="bgra")
    np.testing.assert_array_equal(out, want)

    flat = _buffer(height, width, 3)
    out = flat[:height * width * 4].reshape(height, width, 4)
    pattern = flat[:6 * 5 * 4].reshape(6, 5, 4)
    want = tessary.pattern_fill(image, pattern=pattern.copy(), order="bgra")
    tessary.pattern_fill(image, pattern=pattern, out=out, order="bgra")
    np.testing.assert_array_equal(out, want)


def test_in_place_is_still_passed_as_it_lies(library, monkeypatch):
    image = picture()
    real = library.VX_Stroke
    seen = {}

    def spy(src, dest, *rest):
        seen.update(src=src, dest=dest)
        return real(src, dest, *rest)

    monkeypatch.setattr(library, "VX_Stroke", spy)
    tessary.stroke(image, out=image[...], order="bgra")  # another view of the same pixels
    assert seen["src"] == seen["dest"] == image.ctypes.data


def project_version():
    text = open(os.path.join(REPO, "CMakeLists.txt")).read()
    return re.search(r"project\(Tessary VERSION ([0-9.]+)", text).group(1)


def test_the_library_states_its_version(tmp_path):
    assert tessary.library_version() == project_version()
    # A copy under its soname alone still says which version it is.
    package = tmp_path / "site"
    shutil.copytree(os.path.join(PACKAGE_ROOT, "tessary"), package / "tessary",
                    ignore=shutil.ignore_patterns("__pycache__", "*.so*"))
    shutil.copy(os.path.realpath(os.environ["TESSARY_LIBRARY"]), package / "tessary" / "libtessary.so.0")
    environment = {k: v for k, v in os.environ.items() if k not in ("TESSARY_LIBRARY", "LD_LIBRARY_PATH")}
    environment["PYTHONPATH"] = str(package)
    done = subprocess.run([sys.executable, "-c", "import tessary; print(tessary.library_version())"],
                          env=environment, capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == project_version()
