"""The package's effects, settings, defaults and names are the tool's, as `tessary list` and `help` print them."""

import inspect
import re
import subprocess

import numpy as np
import pytest

import tessary


def tool_text(tool, *args):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout


def listed(text, heading):
    """The names printed under a heading of `tessary list`, in number order."""
    block = text.split(heading, 1)[1].split("\n\n", 1)[0]
    rows = re.findall(r"^\s+(\d+)\s+(\S+)$", block, re.M)
    assert [int(n) for n, _ in rows] == list(range(len(rows)))
    return tuple(name for _, name in rows)


def test_effects_and_names_are_the_tools(tool):
    text = tool_text(tool, "list")
    effects = tuple(re.findall(r"^  ([a-z-]+)\s+VX_\w+:", text, re.M))
    assert effects == tessary.EFFECTS
    assert listed(text, "Blend modes") == tessary.BLEND_MODES
    assert listed(text, "Contour presets") == tessary.CONTOURS
    assert listed(text, "Gradient presets") == tessary.GRADIENT_PRESETS
    assert listed(text, "Gradient styles") == tessary.GRADIENT_STYLES
    assert listed(text, "Stroke positions") == tessary.STROKE_POSITIONS


def spelled(value):
    """A package default as the tool prints it."""
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


@pytest.mark.parametrize("effect", [e for e in tessary.EFFECTS if e != "alpha-channel"])
def test_settings_and_defaults_are_the_tools(tool, effect):
    options = re.findall(r"^  --([a-z-]+) .*\(default (.*)\)$", tool_text(tool, "help", effect), re.M)
    function = getattr(tessary, effect.replace("-", "_"))
    params = inspect.signature(function).parameters
    ours = [(name.replace("_", "-"), spelled(p.default)) for name, p in params.items()
            if p.default is not inspect.Parameter.empty and p.default is not None and name != "order"]
    assert ours == options
    assert function.effect.entry_point in tool_text(tool, "help", effect)


@pytest.mark.parametrize("spelling, number", [
    ("Color_Burn", 4), ("linear dodge", 10), ("LIGHTER-COLOUR", 11), ("22", 22), (3, 3), (np.int64(19), 19),
])
def test_names_are_matched_as_the_tool_matches_them(spelling, number):
    image = np.random.default_rng(2).integers(0, 256, (9, 8, 4), dtype=np.uint8)
    np.testing.assert_array_equal(tessary.color_fill(image, blend_mode=spelling),
                                  tessary.color_fill(image, blend_mode=number))


@pytest.mark.parametrize("name", ["drop-shadow", "Drop_Shadow", "dropshadow", "VX_DropShadow", "vx-drop-shadow"])
def test_effect_names_as_the_tool_finds_them(name):
    assert tessary.find_effect(name).entry_point == "VX_DropShadow"
