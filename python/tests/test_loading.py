"""How the package finds the library: load(path), TESSARY_LIBRARY, its own directory, the system loader."""

import os
import shutil
import subprocess
import sys

import pytest

from conftest import PACKAGE_ROOT

LIBRARY = os.path.realpath(os.environ["TESSARY_LIBRARY"])
NAME = "libtessary.so.0"
REPORT = "import tessary, sys; {}; print(tessary.library_path())"


def wrong_soname(directory):
    """A copy of the library that names itself as another major version."""
    data = open(LIBRARY, "rb").read()
    assert data.count(NAME.encode() + b"\0") >= 1
    path = directory / "libtessary-other.so"
    path.write_bytes(data.replace(NAME.encode() + b"\0", b"libtessary.so.9\0"))
    return str(path)


def other_library():
    """A loadable shared library that is not this one."""
    import _ctypes
    return os.path.realpath(_ctypes.__file__)


def run(tmp_path, code, env=None, bundled=False, system=False):
    """Runs code in a fresh interpreter with a copy of the package; returns (exit code, stdout, stderr)."""
    package = tmp_path / "site"
    if not package.exists():
        shutil.copytree(os.path.join(PACKAGE_ROOT, "tessary"), package / "tessary",
                        ignore=shutil.ignore_patterns("__pycache__", "*.so*"))
    if bundled:
        shutil.copy(LIBRARY, package / "tessary" / NAME)
    environment = {k: v for k, v in os.environ.items() if k not in ("TESSARY_LIBRARY", "LD_LIBRARY_PATH")}
    environment["PYTHONPATH"] = str(package)
    if system:
        environment["LD_LIBRARY_PATH"] = os.path.dirname(LIBRARY)
    environment.update(env or {})
    done = subprocess.run([sys.executable, "-c", code], env=environment, capture_output=True, text=True,
                          cwd=tmp_path)
    return done.returncode, done.stdout.strip(), done.stderr


def test_explicit_load_comes_first(tmp_path):
    code, out, err = run(tmp_path, REPORT.format(f"tessary.load({LIBRARY!r})"),
                         env={"TESSARY_LIBRARY": "/nonexistent/libtessary.so.0"}, bundled=True)
    assert code == 0, err
    assert out == LIBRARY


def test_environment_comes_before_the_package_directory(tmp_path):
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    shutil.copy(LIBRARY, elsewhere / NAME)
    code, out, err = run(tmp_path, REPORT.format("pass"), env={"TESSARY_LIBRARY": str(elsewhere / NAME)},
                         bundled=True, system=True)
    assert code == 0, err
    assert out == str(elsewhere / NAME)


def test_package_directory_comes_before_the_system_loader(tmp_path):
    code, out, err = run(tmp_path, REPORT.format("pass"), bundled=True, system=True)
    assert code == 0, err
    assert out == str(tmp_path / "site" / "tessary" / NAME)


def test_system_loader_comes_last(tmp_path):
    code, out, err = run(tmp_path, REPORT.format("pass"), system=True)
    assert code == 0, err
    assert os.path.realpath(out) == LIBRARY


def test_nothing_found_names_every_place_tried(tmp_path):
    code, out, err = run(tmp_path, "import tessary\ntry:\n tessary.library_path()\n"
                                   "except ImportError as e:\n print(type(e).__name__, e)")
    assert code == 0, err
    assert out.startswith("LibraryError tessary: cannot use the Tessary library libtessary.so.0")
    for place in ("TESSARY_LIBRARY: not set", f"package directory {tmp_path / 'site' / 'tessary' / NAME}",
                  f"system loader {NAME}", "tessary.load(path)"):
        assert place in out


@pytest.mark.parametrize("make, reason", [
    (lambda d: str(d / "missing" / NAME), "No such file"),
    (lambda d: other_library(), "missing VX_GetCurveTable"),
    (wrong_soname, "its soname is libtessary.so.9, this package needs libtessary.so.0"),
])
@pytest.mark.parametrize("route", ["load", "environment"])
def test_unusable_libraries_are_refused_with_what_was_tried(tmp_path, make, reason, route):
    target = make(tmp_path)
    if route == "load":
        code, out, err = run(tmp_path, REPORT.format(f"tessary.load({target!r})"), bundled=True)
    else:
        code, out, err = run(tmp_path, REPORT.format("pass"), env={"TESSARY_LIBRARY": target}, bundled=True)
    assert code == 1
    last = err.strip().splitlines()
    assert "tessary.LibraryError: tessary: cannot use the Tessary library libtessary.so.0" in err
    assert any(target in line and reason in line for line in last), err


def test_a_refused_load_keeps_the_library_in_use(tmp_path):
    code, out, err = run(tmp_path, REPORT.format(
        "first = tessary.library_path()\ntry:\n tessary.load('/nonexistent.so')\nexcept ImportError:\n pass\n"
        "assert tessary.library_path() == first"), bundled=True)
    assert code == 0, err
