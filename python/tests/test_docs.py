"""The effect functions' docstrings list every parameter with the unit, range and default the styles
library's table gives (the table of the tool's help), and help() shows them."""

import inspect
import os
import pydoc
import re
import subprocess
import sys

import pytest

import tessary
from conftest import PACKAGE_ROOT, function_options

FUNCTIONS = {e: getattr(tessary, e.replace("-", "_")) for e in tessary.EFFECTS if e != "alpha-channel"}
ENTRY = re.compile(r"^(\w+(?:, \w+)*) : (.*)\n((?:    .*(?:\n|$))*)", re.M)
COMPONENTS = ("blue", "green", "red")


def documented(function):
    """{parameter: (heading, description on one line)} of the docstring's Parameters section."""
    section = function.__doc__.split("Parameters\n----------\n", 1)[1].split("\n\n", 1)[0]
    found = {}
    for names, heading, body in ENTRY.findall(section):
        for name in names.split(", "):
            assert name not in found, f"{name} documented twice"
            found[name] = (heading, " ".join(body.split()))
    return found


def number(value):
    return str(int(value)) if float(value).is_integer() else str(value)


def table_default(option):
    text, kind = option["default"], option["kind"]
    if kind == "switch":
        return {"yes": True, "no": False}[text]
    return {"integer": int, "number": float}.get(kind, str)(text)


@pytest.mark.parametrize("effect", list(FUNCTIONS))
def test_every_parameter_is_documented_as_the_table_gives_it(described, effect):
    function = FUNCTIONS[effect]
    entry = described[effect]
    table = {o["name"]: o for o in function_options(entry)}
    aliases = {a["name"]: a for a in entry["aliases"]}  # an alias a function may take (preset, which sets gradient)
    dropped = {o["name"]: o["why"] for o in entry["not-offered"]}
    params = inspect.signature(function).parameters
    docs = documented(function)
    assert set(docs) == set(params)
    assert function.__doc__.startswith(entry["meaning"][1:], 1) and entry["function"] in function.__doc__.split("\n")[0]

    settings = [p for p in params if p not in ("image", "mask", "out", "order")]
    components = {p for p in settings if p.split("_")[-1] in COMPONENTS}
    names = {keyword.replace("_", "-") for keyword in set(settings) - components}
    assert set(table) | set(dropped) <= names <= set(table) | set(dropped) | set(aliases)
    styled = [o["name"] for o in entry["options"] if o.get("style-only") and o["name"] not in names]
    if styled:  # the options only tessary.Style takes are named before the parameters
        said = (", ".join(styled[:-1]) + " and " if styled[1:] else "") + styled[-1]
        intro = " ".join(function.__doc__.split("Parameters")[0].split())
        assert f"tessary.Style also takes {said} for this effect" in intro
    for keyword in settings:
        heading, body = docs[keyword]
        default = params[keyword].default
        assert f"default {default!r}" in heading, keyword
        if keyword in components:
            assert heading.startswith("int, 0..255") and keyword[:-len(keyword.split("_")[-1])] + "color" in body
            continue
        name = keyword.replace("_", "-")
        if name in dropped:
            assert name not in table and dropped[name] in body, keyword
            continue
        option = table.get(name) or aliases[name]
        set_by = option if "default" in option else \
            next(o for o in entry["options"] if o["name"] == option["sets"])  # an alias: the default it sets
        assert default == table_default(set_by) and type(default) is type(table_default(set_by)), keyword
        meaning = option["meaning"][1:]
        if option["kind"] == "switch" and option["meaning"].startswith(("yes:", "no:")):
            meaning = ("True" if option["meaning"].startswith("yes") else "False") + meaning[meaning.index(":"):]
        if option["kind"] == "pattern":  # in the package's own words: the table's names a file a host resolves
            meaning = "'@tiles'"
        assert meaning in body, keyword
        if "min" in option:
            unit = f" {option['unit']}" if option["unit"] else ""
            span = f"{number(option['min'])}..{number(option['max'])}"
            assert f"{span}{unit}" in heading, keyword
            assert f"Beyond {span} the nearest end is used, with a UserWarning, as the tool does" in body, keyword
        for spelled in option.get("names", []):
            assert re.search(rf"(^|[ ,]){re.escape(spelled)}[ ,.]", body), (keyword, spelled)
        if option.get("names"):
            assert f"0..{len(option['names']) - 1}" in body, keyword


@pytest.mark.parametrize("effect", list(FUNCTIONS))
def test_help_shows_the_parameters(effect):
    function = FUNCTIONS[effect]
    shown = pydoc.render_doc(function, renderer=pydoc.plaintext)
    assert f"{function.__name__}(image, *," in shown
    for keyword, (heading, _) in documented(function).items():
        assert re.search(rf"^\s+(\w+, )*{keyword}(, \w+)* : {re.escape(heading)}$", shown, re.M), keyword


def run(tmp_path, code, env):
    """Runs code in a fresh interpreter with the package from the source tree; returns its output."""
    environment = {k: v for k, v in os.environ.items() if k not in ("TESSARY_LIBRARY", "TESSARY_STYLE_LIBRARY")}
    environment.update(env, PYTHONPATH=PACKAGE_ROOT)
    done = subprocess.run([sys.executable, "-c", code], env=environment, capture_output=True, text=True,
                          cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_without_the_styles_library_the_docstrings_are_short_and_say_why(tmp_path):
    out = run(tmp_path, "import tessary; print(tessary.stroke.__doc__)",
              {"TESSARY_LIBRARY": os.environ["TESSARY_LIBRARY"], "TESSARY_STYLE_LIBRARY": str(tmp_path / "none.so")})
    out = " ".join(out.split())
    assert "Parameters" not in out and out.startswith("An outline")
    assert "blend_mode='normal', opacity=100, color='#ff0000', size=3, position='outside'," in out
    assert f"TESSARY_STYLE_LIBRARY={tmp_path / 'none.so'}" in out


def test_load_writes_the_docstrings_from_the_styles_library_beside_it(tmp_path):
    code = ("import tessary; before = tessary.stroke.__doc__; tessary.load({!r}); "
            "print('Parameters' in before, 'size : int, 1..250 pixels, default 3' in tessary.stroke.__doc__)")
    out = run(tmp_path, code.format(os.environ["TESSARY_LIBRARY"]), {})  # nothing to find at import
    assert out.split() == ["False", "True"]
