"""Values beyond a setting's range are brought to its nearest end, as the tool does: a UserWarning names the
setting and the value used (the tool's note), and the pixels are the tool's; values the library refuses raise
ValueError naming the setting, before the library is called."""

import ctypes
import hashlib
import os
import subprocess
import sys
import warnings

import numpy as np
import pytest
from PIL import Image

import tessary
from conftest import function_effects, function_options, picture

FUNCTIONS = {e: getattr(tessary, e.replace("-", "_")) for e in tessary.EFFECTS if e != "alpha-channel"}
ENTRY_POINTS = ["VX_FillWithColor", "VX_DropShadow", "VX_InnerShadow", "VX_Gloss", "VX_Stroke",
                "VX_FillWithGradient", "VX_FillWithPattern", "VX_BevelAndEmboss", "VX_GetAlphaChannel"]
_libc = ctypes.CDLL(None)


def shown(value):
    return str(int(value)) if float(value).is_integer() else str(value)


def test_the_package_knows_every_way_the_table_says_the_library_takes_values_beyond_a_range(described):
    # The docstrings say what the library does on its own in these words: a new wording must be looked at.
    words = {o["library"].split(" beyond the range")[0] for e in described.values() for o in e["options"]
             if "library" in o}
    assert words <= set(tessary._tables.BEYOND)


def beyond_cases(described):
    """(effect, tool option, value below or above its range, the warning) for every ranged option."""
    cases = []
    for effect, entry in function_effects(described).items():
        for option in function_options(entry):
            if "min" not in option:
                continue
            step = 7.5 if option["kind"] == "number" else 7
            keyword = option["name"].replace("-", "_")
            for side, value, end in (("below", option["min"] - step, option["min"]),
                                     ("above", option["max"] + step, option["max"])):
                cases.append((effect, option["name"], value, f"{keyword}={shown(value)} is {side} {shown(end)}; "
                                                             f"{shown(end)} used"))
    return cases


def run_tool(tool, tmp_path, effect, option, value):
    """The tool's pixels and its note for one option's value."""
    Image.fromarray(picture(), "RGBA").save(tmp_path / "in.png")
    done = subprocess.run([tool, "apply", str(tmp_path / "in.png"), str(tmp_path / "out.png"), effect,
                           f"--{option}", shown(value)], check=True, capture_output=True, text=True)
    with Image.open(tmp_path / "out.png") as written:
        return np.asarray(written).copy(), done.stderr


def test_values_beyond_the_range_warn_and_give_the_tools_pixels(described, tool, tmp_path):
    cases = beyond_cases(described)
    assert {effect for effect, *_ in cases} == set(FUNCTIONS)
    for effect, option, value, note in cases:
        keyword = option.replace("-", "_")
        expected, said = run_tool(tool, tmp_path, effect, option, value)
        # The tool's note says the same, in its own spelling of the option.
        assert f"--{option} {shown(value)} " + note.split(" ", 1)[1] in said, (effect, option, value, said)
        _libc.srand(1)  # noise draws from rand(), which the tool's fresh process starts at seed 1
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            result = FUNCTIONS[effect](picture(), **{keyword: value})
        assert [str(w.message) for w in caught] == [note], (effect, option, value)
        assert all(w.category is UserWarning and w.filename == __file__ for w in caught)
        np.testing.assert_array_equal(result, expected, err_msg=f"{effect} --{option} {value}")


def test_the_ends_of_each_range_give_no_warning(described):
    for effect, entry in function_effects(described).items():
        for option in function_options(entry):
            if "min" in option:
                for value in (option["min"], option["max"]):
                    with warnings.catch_warnings():
                        warnings.simplefilter("error")
                        FUNCTIONS[effect](picture(6, 5), **{option["name"].replace("-", "_"): value})


@pytest.mark.parametrize("call, note", [
    (lambda: tessary.stroke(picture(), size=500), "size=500 is above 250; 250 used"),
    (lambda: tessary.stroke(picture(), size=np.int64(500)), "size=500 is above 250; 250 used"),
    (lambda: tessary.bevel(picture(), highlight_opacity=-20), "highlight_opacity=-20 is below 0; 0 used"),
    (lambda: tessary.apply(picture(), "stroke", size=900), "size=900 is above 250; 250 used"),
    (lambda: tessary.apply(Image.fromarray(picture(), "RGBA"), "inner-shadow", distance=0),
     "distance=0 is below 1; 1 used"),
], ids=["int", "numpy int", "underscored name", "apply on an array", "apply on a Pillow image"])
def test_the_warning_names_the_setting_and_points_at_the_caller(call, note):
    with pytest.warns(UserWarning) as caught:
        call()
    assert [str(w.message) for w in caught] == [note]
    assert caught[0].filename == __file__


@pytest.fixture
def no_image_calls(library, monkeypatch):
    def refuse(*args):
        raise AssertionError("the library was called")
    for name in ENTRY_POINTS:
        monkeypatch.setattr(library, name, refuse)


@pytest.mark.parametrize("function, settings, message", [
    (tessary.stroke, {"position": 7}, "position=7: expects outside, inside or center (or a number 0..2)"),
    (tessary.stroke, {"position": "around"},
     "position='around': expects outside, inside or center (or a number 0..2)"),
    (tessary.stroke, {"position": np.int8(-1)}, "position=-1: expects outside, inside or center (or a number 0..2)"),
    (tessary.color_fill, {"blend_mode": 23}, "blend_mode=23: expects normal, dissolve, darken, multiply, "
     "color-burn, linear-burn, darker-color, lighten, screen, color-dodge, linear-dodge, lighter-color, overlay, "
     "soft-light, hard-light, vivid-light, linear-light, pin-light, hard-mix, difference, exclusion, subtract or "
     "divide (or a number 0..22)"),
    (tessary.bevel, {"shadow_blend_mode": "behind"}, "shadow_blend_mode='behind': expects normal, dissolve, "
     "darken, multiply, color-burn, linear-burn, darker-color, lighten, screen, color-dodge, linear-dodge, "
     "lighter-color, overlay, soft-light, hard-light, vivid-light, linear-light, pin-light, hard-mix, difference, "
     "exclusion, subtract or divide (or a number 0..22)"),
    (tessary.gradient_fill, {"gradient_style": "shape-burst"},
     "gradient_style='shape-burst': expects linear, radial, angle, reflected or diamond (or a number 0..4)"),
    (tessary.gradient_fill, {"preset": 7}, "preset=7: expects black-white, black-transparent, red-green, "
     "violet-orange, blue-red-yellow, blue-yellow-blue or transparent-rainbow (or a number 0..6)"),
    (tessary.gloss, {"contour": "cone"},
     "contour='cone': expects linear, peak, valley, late-rise, dip, s-shape, fast-rise or wave (or a number 0..7)"),
    (tessary.gloss, {"invert": "maybe"}, "invert='maybe': expects yes, no or an integer"),
    (tessary.color_fill, {"color": (1, 2, 300)}, "color=300: expects a level 0..255"),
    (tessary.color_fill, {"color": (1, 2)}, "color=(1, 2): expects three levels (red, green, blue)"),
    (tessary.bevel, {"highlight_red": 256}, "highlight_red=256: expects a level 0..255"),
    (tessary.color_fill, {"opacity": 2**31}, "opacity=2147483648: expects a 32-bit integer (-2147483648..2147483647)"),
    (tessary.drop_shadow, {"angle": float("inf")}, "angle=inf: expects a finite number (single precision)"),
    # A refused value raises without the warning another value would give.
    (tessary.stroke, {"size": 500, "position": 9}, "position=9: expects outside, inside or center (or a number 0..2)"),
])
def test_refused_values_raise_value_error_naming_the_setting(no_image_calls, function, settings, message):
    out = np.full((6, 5, 4), 0x44, np.uint8)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(ValueError) as caught:
            function(picture(6, 5), out=out, **settings)
    assert str(caught.value) == message
    assert not isinstance(caught.value, tessary.Error)
    assert (out == 0x44).all()


@pytest.mark.parametrize("text, levels", [
    ("#abc", (0xAA, 0xBB, 0xCC)), ("#A0b1C2", (0xA0, 0xB1, 0xC2)), ("a0b1c2", (0xA0, 0xB1, 0xC2)),
    ("rgb(1, 2, 3)", (1, 2, 3)), ("RGB( 10 ,20,30 )", (10, 20, 30)), ("RebeccaPurple", (0x66, 0x33, 0x99)),
    ("grey", (128, 128, 128)),
])
def test_colours_take_the_tools_syntax(text, levels):
    image = picture()
    np.testing.assert_array_equal(tessary.color_fill(image, color=text), tessary.color_fill(image, color=levels))
    # A level given on its own replaces that level of the colour, whatever its spelling.
    np.testing.assert_array_equal(tessary.bevel(image, highlight_color=text, highlight_green=7),
                                  tessary.bevel(image, highlight_color=(levels[0], 7, levels[2])))


@pytest.mark.parametrize("text, why", [
    ("#12345", "'#12345' is not a colour (#rgb, #rrggbb, rgb(r, g, b) or a CSS colour name)"),
    ("#11223344", "'#11223344' has an alpha"),
    ("#1234", "'#1234' has an alpha"),
    ("transparent", "'transparent' has an alpha"),
    ("rgb(1, 2, 300)", "300 is outside 0..255"),
    ("rgb(1, 2)", "'rgb(1, 2)' is not a colour"),
    ("reddish", "'reddish' is not a colour"),
    ("", "'' is not a colour"),
    ("red\0", "is not a colour"),
])
def test_colours_the_library_refuses_raise_value_error_naming_the_setting(no_image_calls, text, why):
    for function, keyword in ((tessary.stroke, "color"), (tessary.bevel, "shadow_color")):
        with pytest.raises(ValueError) as caught:
            function(picture(6, 5), **{keyword: text})
        assert str(caught.value).startswith(f"{keyword}: ") and why in str(caught.value)


def test_without_the_styles_library_values_go_as_given_and_colours_are_rrggbb(tmp_path):
    code = """
import hashlib, warnings, sys
sys.path.insert(0, {tests!r})
from conftest import picture  # puts the package from the source tree first
import tessary
warnings.simplefilter("error")
print(hashlib.sha256(tessary.stroke(picture(), size=500, opacity=130, color="#203080").tobytes()).hexdigest())
try:
    tessary.stroke(picture(), color="navy")
except ValueError as e:
    print(e)
"""
    environment = dict(os.environ, TESSARY_STYLE_LIBRARY=str(tmp_path / "none.so"))
    done = subprocess.run([sys.executable, "-c", code.format(tests=os.path.dirname(__file__))], env=environment,
                          capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    digest, refusal = done.stdout.splitlines()
    with pytest.warns(UserWarning):
        here = tessary.stroke(picture(), size=500, opacity=130, color="#203080")
    assert digest == hashlib.sha256(here.tobytes()).hexdigest()
    assert refusal.startswith("color: 'navy' is not a colour #rrggbb")
