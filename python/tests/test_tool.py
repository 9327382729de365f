"""The package and `tessary apply` give the same pixels for the same picture and settings."""

import subprocess

import numpy as np
import pytest
from PIL import Image

import tessary
from conftest import picture

RNG = np.random.default_rng(3)
PATTERN = RNG.integers(0, 256, (7, 5, 4), dtype=np.uint8)
SOFT_MASK = (np.add.outer(np.arange(37) * 5, np.arange(53) * 3) % 256).astype(np.uint8)

# effect, settings, mask (None: the picture's alpha)
CASES = [
    ("color-fill", {}, None),
    ("color-fill", {"blend_mode": "multiply", "opacity": 80, "color": "#e07020"}, None),
    ("color-fill", {"blend_mode": 19, "color": (10, 200, 90), "green": 7}, SOFT_MASK),
    ("drop-shadow", {}, None),
    ("drop-shadow", {"distance": 6, "spread": 60, "size": 6, "color": "#203080", "contour": "s-shape",
                     "noise": 0, "opacity": 90, "angle": -30, "blend_mode": "screen"}, None),
    ("inner-shadow", {}, None),
    ("inner-shadow", {"distance": 3, "choke": 20, "size": 9, "angle": 45.5, "contour": "peak",
                      "blend_mode": "linear-burn", "noise": 0, "opacity": 85, "color": "#402010"}, None),
    ("gloss", {}, None),
    ("gloss", {"invert": False, "opacity": 60, "color": "#201040", "contour": "wave", "blend_mode": "screen",
               "angle": 200, "distance": 4, "size": 6},
     SOFT_MASK),
    ("stroke", {}, None),
    ("stroke", {"size": 5, "position": "inside", "soften": 2, "color": "#fff4b0", "contour": "valley",
                "noise": 0}, None),
    ("stroke", {"size": 4, "position": "center", "blend_mode": "overlay", "opacity": 70}, None),
    ("stroke", {"size": 3, "position": "inside", "invert_stroke": True, "contour": "late-rise"}, SOFT_MASK),
    ("gradient-fill", {}, None),
    ("gradient-fill", {"gradient_style": "radial", "preset": "violet-orange", "reverse": True,
                       "suppress_ramp": True, "opacity": 65}, None),
    ("gradient-fill", {"gradient_style": "angle", "preset": "transparent-rainbow", "angle": 30}, None),
    ("gradient-fill", {"gradient_style": "reflected", "preset": "red-green", "smooth": True, "scale": 60,
                       "blend_mode": "hard-light"}, SOFT_MASK),
    ("gradient-fill", {"gradient_style": "diamond", "preset": "blue-red-yellow", "angle": 33.5, "scale": 80,
                       "reverse": True, "suppress_ramp": True, "blend_mode": "overlay", "opacity": 90}, SOFT_MASK),
    ("pattern-fill", {}, None),
    ("pattern-fill", {"scale": 250, "blend_mode": "multiply", "opacity": 80}, None),
    ("pattern-fill", {"pattern": PATTERN, "scale": 130, "blend_mode": "difference"}, SOFT_MASK),
    ("bevel", {}, None),
    ("bevel", {"size": 8, "angle": 225, "altitude": 60, "soften": 4, "depth": 100,
               "highlight_color": "#ffe0a0", "highlight_opacity": 90, "shadow_blend_mode": "overlay",
               "shadow_red": 80, "shadow_opacity": 55, "highlight_blue": 10}, None),
    ("bevel", {"size": 3, "highlight_blend_mode": "linear-dodge", "shadow_color": (40, 0, 90)}, SOFT_MASK),
    ("alpha-channel", {}, None),
    ("alpha-channel", {}, SOFT_MASK),
]


def option_text(value, directory, name):
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, tuple):
        return "#%02x%02x%02x" % value
    if isinstance(value, np.ndarray):
        path = directory / f"{name}.png"
        Image.fromarray(value, "RGBA").save(path)
        return str(path)
    return str(value)


def run_tool(tool, directory, effect, settings, mask, source, dropped=()):
    """The tool's pixels; the settings it does not offer (dropped), which do nothing, left out: it refuses them."""
    args = [tool, "apply", str(source), str(directory / "out.png"), effect]
    for key, value in settings.items():
        if key.replace("_", "-") not in dropped:
            args += ["--" + key.replace("_", "-"), option_text(value, directory, key)]
    if mask is not None:
        Image.fromarray(mask, "L").save(directory / "mask.png")
        args += ["--mask", str(directory / "mask.png")]
    subprocess.run(args, check=True, capture_output=True)
    with Image.open(directory / "out.png") as written:
        assert written.mode == "RGBA"
        return np.asarray(written).copy()


@pytest.mark.parametrize("effect, settings, mask", CASES,
                         ids=[f"{c[0]}-{i}" for i, c in enumerate(CASES)])
def test_same_pixels_as_the_tool(tool, described, tmp_path, effect, settings, mask):
    rgba = picture()
    source = tmp_path / "in.png"
    Image.fromarray(rgba, "RGBA").save(source)
    dropped = {o["name"]: o["why"] for o in described.get(effect, {}).get("not-offered", [])}
    expected = run_tool(tool, tmp_path, effect, settings, mask, source, dropped)
    for name in dropped.keys() & {key.replace("_", "-") for key in settings}:
        refused = subprocess.run([tool, "apply", str(source), str(tmp_path / "no.png"), effect, f"--{name}", "1"],
                                 capture_output=True, text=True)
        assert refused.returncode == 2 and f"--{name} is not offered by {effect}: {dropped[name]}" in refused.stderr

    if effect == "alpha-channel":
        levels = tessary.alpha_channel(rgba) if mask is None else mask
        array_result = np.dstack((levels, levels, levels, np.full_like(levels, 255)))
    else:
        array_result = getattr(tessary, effect.replace("-", "_"))(rgba, mask=mask, **settings)
    np.testing.assert_array_equal(array_result, expected)
    np.testing.assert_array_equal(tessary.apply(rgba, effect, mask=mask, **settings), expected)

    with Image.open(source) as opened:
        pil_mask = None if mask is None else Image.fromarray(mask, "L")
        pil_settings = {k: Image.fromarray(v, "RGBA") if isinstance(v, np.ndarray) else v
                        for k, v in settings.items()}
        pil_result = tessary.apply(opened, effect, mask=pil_mask, **pil_settings)
    assert pil_result.mode == "RGBA"
    np.testing.assert_array_equal(np.asarray(pil_result), expected)


def _modes():
    rgba = picture()
    grey = rgba[..., 0]
    rgb = Image.fromarray(np.ascontiguousarray(rgba[..., :3]), "RGB")
    palette = rgb.quantize(colors=32)
    palette.info["transparency"] = 3
    sixteen = Image.fromarray((grey.astype(np.uint16) * 257 + np.arange(53, dtype=np.uint16) * 3), "I;16")
    return {
        "RGB": rgb,
        "L": Image.fromarray(np.ascontiguousarray(grey), "L"),
        "LA": Image.fromarray(np.ascontiguousarray(rgba[..., [0, 3]]), "LA"),
        "P with transparency": palette,
        "I;16": sixteen,
        "1": Image.fromarray(np.ascontiguousarray(grey) > 100),
    }


@pytest.mark.parametrize("mode", list(_modes()))
def test_pillow_modes_are_converted_as_the_tool_reads_pngs(tool, tmp_path, mode):
    image = _modes()[mode]
    source = tmp_path / "in.png"
    image.save(source, **({"transparency": image.info["transparency"]} if "transparency" in image.info else {}))
    settings = {"size": 2, "color": "#30c0f0"}
    expected = run_tool(tool, tmp_path, "stroke", settings, None, source)
    with Image.open(source) as opened:
        result = tessary.apply(opened, "stroke", **settings)
    np.testing.assert_array_equal(np.asarray(result), expected)
    # A mask picture without alpha gives its grey level, as --mask does.
    mask_args = [tool, "apply", str(tmp_path / "white.png"), str(tmp_path / "masked.png"), "color-fill",
                 "--mask", str(source)]
    Image.new("RGBA", image.size, (255, 255, 255, 255)).save(tmp_path / "white.png")
    subprocess.run(mask_args, check=True, capture_output=True)
    with Image.open(tmp_path / "masked.png") as written, Image.open(source) as opened:
        got = tessary.apply(Image.new("RGBA", image.size, (255, 255, 255, 255)), "color-fill", mask=opened)
        np.testing.assert_array_equal(np.asarray(got), np.asarray(written))


@pytest.mark.parametrize("shape", [(1, 1), (1, 9), (9, 1), (2, 3)])
@pytest.mark.parametrize("effect", [e for e in tessary.EFFECTS if e != "alpha-channel"])
def test_tiny_pictures_match_the_tool(tool, tmp_path, effect, shape):
    rgba = picture(*shape, seed=sum(shape))
    rgba[0, 0, 3] = 255
    source = tmp_path / "in.png"
    Image.fromarray(rgba, "RGBA").save(source)
    expected = run_tool(tool, tmp_path, effect, {}, None, source)
    function = getattr(tessary, effect.replace("-", "_"))
    np.testing.assert_array_equal(function(rgba), expected)
    bgra = np.ascontiguousarray(rgba[..., [2, 1, 0, 3]])
    np.testing.assert_array_equal(function(bgra, out=bgra, order="bgra")[..., [2, 1, 0, 3]], expected)
