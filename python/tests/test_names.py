"""The package's effects, settings, defaults and names are the tool's, as `tessary list` and `help` print them."""

import inspect
import re
import subprocess

import numpy as np
import pytest

import tessary
from conftest import function_effects


def tool_text(tool, *args):
    return subprocess.run([tool, *args], check=True, capture_output=True, text=True).stdout


def listed(text, heading):
    """The names printed under a heading of `tessary list`, in number order."""
    block = text.split(heading, 1)[1].split("\n\n", 1)[0]
    rows = re.findall(r"^\s+(\d+)\s+(\S+)$", block, re.M)
    assert [int(n) for n, _ in rows] == list(range(len(rows)))
    return tuple(name for _, name in rows)


def test_effects_and_names_are_the_tools(tool, described):
    text = tool_text(tool, "list")
    effects = re.findall(r"^  ([a-z-]+)\s+VX_\w+:", text, re.M)
    # A style-only effect (outer-glow, inner-glow) has no function: tessary.Style draws it.
    assert tuple(e for e in effects if e in function_effects(described) or e == "alpha-channel") == tessary.EFFECTS
    assert set(effects) - set(tessary.EFFECTS) == set(described) - set(function_effects(described))
    assert listed(text, "Blend modes") == tessary.BLEND_MODES
    assert listed(text, "Contours") == tessary.CONTOURS
    assert listed(text, "Gradient presets") == tessary.GRADIENT_PRESETS
    assert listed(text, "Gradient styles") == tessary.GRADIENT_STYLES
    assert listed(text, "Positions") == tessary.STROKE_POSITIONS


def spelled(value):
    """A package default as the tool prints it."""
    if isinstance(value, bool):
        return "yes" if value else "no"
    if isinstance(value, float) and value.is_integer():
        return str(int(value))
    return str(value)


def help_options(text):
    """([(option, default)] of the help's options, [options it does not offer]): an option's lines are
    one entry, wrapped, its default at the end."""
    offered, dropped = text.split("\nOptions:\n", 1)[1].split("\nA number beyond", 1)[0], ""
    if "\nNot offered" in offered:
        offered, dropped = offered.split("\nNot offered", 1)
    entries = [" ".join(e.split()) for e in re.split(r"\n(?=  --)", offered.strip("\n"))]
    options = []
    for entry in entries:
        found = re.fullmatch(r"--([a-z-]+) .*\(default (.*)\)", entry)
        assert found, entry
        options.append(found.groups())
    return options, re.findall(r"^  --([a-z-]+)  ", dropped, re.M)


@pytest.mark.parametrize("effect", [e for e in tessary.EFFECTS if e != "alpha-channel"])
def test_settings_and_defaults_are_the_tools(tool, described, effect):
    text = tool_text(tool, "help", effect)
    options, dropped = help_options(text)
    entry = described[effect]
    styled = {o["name"] for o in entry["options"] if o.get("style-only")}
    aliases = {a["name"]: a["sets"] for a in entry["aliases"]}
    function = getattr(tessary, effect.replace("-", "_"))
    params = inspect.signature(function).parameters
    ours = [(name.replace("_", "-"), spelled(p.default)) for name, p in params.items()
            if p.default is not inspect.Parameter.empty and p.default is not None and name != "order"]
    # Every option of the tool's but the style-only ones (and the aliases), in its order, with its default...
    assert [o for o in ours if o[0] not in aliases and o[0] not in dropped] == \
        [o for o in options if o[0] not in styled and o[0] not in aliases]
    # ...the ones it does not offer still taken, as documented no-ops...
    assert {name for name, _ in ours} & set(dropped) == {o["name"] for o in entry["not-offered"]} == set(dropped)
    # ...and an alias taken (preset) defaults to the default of what it sets.
    defaults = dict(options)
    for name, default in ours:
        if name in aliases:
            assert name in defaults and default == defaults[aliases[name]], name
    assert function.effect.entry_point in text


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
