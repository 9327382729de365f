"""pip installs the package without a network or build isolation, and the installed copy works."""

import json
import os
import shutil
import subprocess
import sys

from conftest import PACKAGE_ROOT


def test_pip_installs_a_working_package(tmp_path):
    source = tmp_path / "source"
    shutil.copytree(PACKAGE_ROOT, source, ignore=shutil.ignore_patterns("__pycache__", "build", "*.egg-info",
                                                                        ".pytest_cache", "*.so*"))
    shutil.copy(os.path.realpath(os.environ["TESSARY_LIBRARY"]), source / "tessary" / "libtessary.so.0")
    styles = os.path.join(os.path.dirname(os.environ["TESSARY_LIBRARY"]), "libtessary-style.so.0")
    shutil.copy(os.path.realpath(styles), source / "tessary" / "libtessary-style.so.0")
    done = subprocess.run([sys.executable, "-m", "pip", "install", "--no-build-isolation", "--no-index",
                           "--no-deps", "--target", str(tmp_path / "site"), str(source)],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stdout + done.stderr
    installed = tmp_path / "site" / "tessary"
    assert {"__init__.py", "libtessary.so.0", "libtessary-style.so.0"} <= set(os.listdir(installed))

    environment = {k: v for k, v in os.environ.items() if k not in ("TESSARY_LIBRARY", "LD_LIBRARY_PATH")}
    environment["PYTHONPATH"] = str(tmp_path / "site")
    code = ("import tessary, numpy as np; a = np.zeros((4, 5, 4), np.uint8); a[1:3, 1:4, 3] = 255;"
            "print(tessary.library_path()); print(tessary.color_fill(a, color='#102030')[2, 2].tolist());"
            "print(tessary.style_library_path()); print(tessary.Style.preset('outline').apply(a).shape)")
    run = subprocess.run([sys.executable, "-c", code], env=environment, capture_output=True, text=True,
                         cwd=tmp_path)
    assert run.returncode == 0, run.stderr
    path, pixel, styles_path, shape = run.stdout.split("\n")[:4]
    assert path == str(installed / "libtessary.so.0")
    assert json.loads(pixel) == [16, 32, 48, 255]
    assert styles_path == str(installed / "libtessary-style.so.0")
    import tessary
    size = tessary.Style.preset("outline").padded_size(5, 4)
    assert shape == str((size.height, size.width, 4)) and size.width > 5
