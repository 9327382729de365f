"""tessary.batch: broken pictures among good ones, reruns that skip, interrupts that leave no partial file."""

import _thread
import io
import os
import signal
import subprocess
import sys
import time

import numpy as np
import pytest
from PIL import Image

import tessary
import tessary._batch
from conftest import PACKAGE_ROOT, picture

STYLE = tessary.Style([("drop-shadow", {"size": 3, "distance": 4}), ("stroke", {"size": 2, "color": "#ffffff"})])
NAMES = ["a.png", "b.png", "sub/c.png"]


def write_pictures(folder, names, size=(23, 31)):
    for k, name in enumerate(names):
        (folder / name).parent.mkdir(parents=True, exist_ok=True)
        Image.fromarray(picture(size[0] + k % 3, size[1], seed=k)).save(folder / name)


@pytest.fixture
def pictures(tmp_path):
    folder = tmp_path / "in"
    write_pictures(folder, NAMES)
    good = (folder / "a.png").read_bytes()
    (folder / "broken.png").write_bytes(good[:len(good) // 2])  # cut short: the header reads, the pixels do not
    return folder


def expected(source, style=STYLE, pad="auto"):
    with Image.open(source) as image:
        return style.apply(np.asarray(image.convert("RGBA")), pad=pad)


def outputs_match(result, style=STYLE, pad="auto"):
    """Every output holds the style's pixels and records its digest and pad."""
    for source, target in result.outputs.items():
        assert tessary._batch._recorded(target) == (style.digest, str(pad))
        with Image.open(target) as image:
            np.testing.assert_array_equal(np.asarray(image), expected(source, style, pad))


def leftovers(folder):
    return [name for _, _, files in os.walk(folder) for name in files if name.startswith(".")]


def test_threads_of_a_picture_decide_no_byte(pictures, tmp_path):
    first = tessary.batch(pictures, STYLE, tmp_path / "out", progress=False, threads=3)
    outputs_match(first)
    # Up to date for another thread count: the records are the same.
    again = tessary.batch(pictures, STYLE, tmp_path / "out", progress=False, threads=None)
    assert sorted(again.skipped) == sorted(first.done)
    with pytest.raises(ValueError):
        tessary.batch(pictures, STYLE, tmp_path / "out2", progress=False, threads=-1)


def test_a_broken_picture_is_named_while_the_others_are_done(pictures, tmp_path):
    out = tmp_path / "out"
    result = tessary.batch(pictures, STYLE, out, jobs=3, progress=False)
    assert result.done == [str(pictures / n) for n in ["a.png", "b.png", "sub/c.png"]]
    assert result.outputs[str(pictures / "sub/c.png")] == str(out / "sub" / "c.png")
    assert [path for path, _ in result.failed] == [str(pictures / "broken.png")]
    assert "truncated" in result.failed[0][1]
    assert result.exit_status == 1 and not result.ok and str(result) == "4 pictures: 3 done, 0 up to date, 1 failed"
    outputs_match(result)
    assert sorted(os.listdir(out)) == ["a.png", "b.png", "sub"] and not leftovers(out)


@pytest.mark.parametrize("suffix", [".png", ".tiff"])
def test_a_rerun_skips_outputs_up_to_date_for_the_same_style(pictures, tmp_path, suffix):
    out = tmp_path / "out"
    os.unlink(pictures / "broken.png")
    first = tessary.batch(pictures, STYLE, out, progress=False, suffix=suffix)
    assert len(first.done) == 3
    stamps = {t: os.stat(t).st_mtime_ns for t in first.outputs.values()}

    again = tessary.batch(pictures, STYLE, out, progress=False, suffix=suffix)
    assert (again.done, again.skipped) == ([], first.done)
    assert {t: os.stat(t).st_mtime_ns for t in again.outputs.values()} == stamps

    later = time.time() + 5  # an input changed after its output was written
    os.utime(pictures / "b.png", (later, later))
    assert tessary.batch(pictures, STYLE, out, progress=False, suffix=suffix).done == [str(pictures / "b.png")]

    other = tessary.Style([("stroke", {"size": 2})])
    changed = [tessary.batch(pictures, other, out, progress=False, suffix=suffix),
               tessary.batch(pictures, other, out, progress=False, suffix=suffix, pad=3),
               tessary.batch(pictures, other, out, progress=False, suffix=suffix, pad=3, skip_up_to_date=False)]
    assert [len(r.done) for r in changed] == [3, 3, 3]
    outputs_match(changed[-1], other, pad=3)
    assert not leftovers(out)


def test_inputs_are_files_folders_and_list_files(tmp_path):
    write_pictures(tmp_path / "one", ["x.png", "deep/y.png", ".hidden.png"])
    write_pictures(tmp_path / "two", ["x.png", "z.png"])
    (tmp_path / "one" / "notes.md").write_text("not a picture")
    (tmp_path / "pics.txt").write_text("# the second lot\ntwo/z.png\n\nmissing.png\ntwo\n")
    out = tmp_path / "one" / "out"
    write_pictures(out, ["old.png"])  # inside a folder given: left out
    tasks, failed = tessary._batch.plan([tmp_path / "one", tmp_path / "pics.txt", tmp_path / "one" / "x.png",
                                         tmp_path / "nowhere"], out)
    one, two = str(tmp_path / "one"), str(tmp_path / "two")
    assert tasks == [(os.path.join(one, "x.png"), os.path.join(out, "x.png")),
                     (os.path.join(one, "deep", "y.png"), os.path.join(out, "deep", "y.png")),
                     (os.path.join(str(tmp_path), "two/z.png"), os.path.join(out, "z.png"))]
    assert failed == [
        (os.path.join(str(tmp_path), "missing.png"), "no such file or folder"),
        (os.path.join(two, "x.png"), f"its output {os.path.join(out, 'x.png')} is also the output of "
                                     f"{os.path.join(one, 'x.png')}"),
        (os.path.join(two, "z.png"), f"its output {os.path.join(out, 'z.png')} is also the output of "
                                     f"{os.path.join(str(tmp_path), 'two/z.png')}"),
        (str(tmp_path / "one" / "x.png"), f"its output {os.path.join(out, 'x.png')} is also the output of "
                                          f"{os.path.join(one, 'x.png')}"),
        (str(tmp_path / "nowhere"), "no such file or folder")]
    assert tessary._batch.plan(tmp_path / "two", tmp_path / "two")[1] == [
        (os.path.join(two, "x.png"), f"its output {os.path.join(two, 'x.png')} would replace it"),
        (os.path.join(two, "z.png"), f"its output {os.path.join(two, 'z.png')} would replace it")]


class Terminal(io.StringIO):
    def isatty(self):
        return True


@pytest.mark.parametrize("progress, stream, shows", [
    (True, io.StringIO, "lines"),
    (True, Terminal, "bar"),
    (False, Terminal, "nothing"),
])
def test_progress_is_a_bar_on_a_terminal_plain_lines_elsewhere(pictures, tmp_path, monkeypatch, progress, stream,
                                                              shows):
    pytest.importorskip("tqdm", reason="the bar is tqdm's (Debian python3-tqdm)")
    monkeypatch.setattr(sys, "stderr", stream())
    tessary.batch(pictures, STYLE, tmp_path / "out", jobs=1, progress=progress)
    text = sys.stderr.getvalue()
    if shows == "nothing":
        assert text == ""
        return
    assert "4 pictures: 3 done, 0 up to date, 1 failed" in text and f"failed: {pictures / 'broken.png'}" in text
    if shows == "lines":
        assert f"[3/4] failed {pictures / 'broken.png'}: " in text and f"[1/4] done {pictures / 'a.png'}\n" in text
        assert "\r" not in text
    else:
        assert "4/4" in text and "pictures/s" in text


def run_cli(*args, cwd):
    env = dict(os.environ, PYTHONPATH=PACKAGE_ROOT)
    return subprocess.run([sys.executable, "-m", "tessary", "batch", *args], env=env, cwd=cwd,
                          capture_output=True, text=True)


def test_the_command_exits_non_zero_when_a_picture_fails(pictures, tmp_path):
    done = run_cli("--style", "sticker", "--out", "out", "--jobs", "2", str(pictures), cwd=tmp_path)
    assert done.returncode == 1
    assert f"failed: {pictures / 'broken.png'}: " in done.stderr
    os.unlink(pictures / "broken.png")
    done = run_cli("--style", "sticker", "--out", "out", "--quiet", str(pictures), cwd=tmp_path)
    assert (done.returncode, done.stdout, done.stderr) == (0, "", "")
    done = run_cli("--style", "no-such-style", "--out", "out", str(pictures), cwd=tmp_path)
    assert done.returncode == 2 and "neither a style file nor a preset (embossed-button" in done.stderr


def test_an_interrupted_batch_leaves_no_partial_file_and_a_rerun_finishes(tmp_path, monkeypatch):
    names = [f"p{k:02}.png" for k in range(12)]
    write_pictures(tmp_path / "in", names)
    real, calls = tessary._batch.render_file, []

    def interrupting(*args, **kwargs):
        outcome = real(*args, **kwargs)
        calls.append(outcome)
        if len(calls) == 3:
            _thread.interrupt_main()  # Ctrl-C, while other pictures are on their way
        return outcome

    monkeypatch.setattr(tessary._batch, "render_file", interrupting)
    # A process started in the background inherits SIGINT ignored, and then
    # interrupt_main() does nothing: Ctrl-C's own handler for this test.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        with pytest.raises(KeyboardInterrupt):
            tessary.batch(tmp_path / "in", STYLE, tmp_path / "out", jobs=2, progress=False)
    finally:
        signal.signal(signal.SIGINT, previous)
    monkeypatch.undo()
    written = sorted(os.listdir(tmp_path / "out"))
    assert 3 <= len(written) < len(names) and not leftovers(tmp_path / "out")
    result = tessary.batch(tmp_path / "in", STYLE, tmp_path / "out", progress=False)
    assert [os.path.basename(p) for p in result.skipped] == written
    assert len(result.done) + len(result.skipped) == len(names) and not result.failed
    outputs_match(result)


SLOW_WRITES = """
import sys, time, tessary, tessary._batch as b
real = b._replace
def slow(folder, name, write, stop=None):
    def writing(f):
        write(f)
        f.flush()
        time.sleep(0.15)
    return real(folder, name, writing, stop)
b._replace = slow
tessary.batch(sys.argv[1], tessary.Style.preset('neon'), sys.argv[2], jobs=3, progress=False)
"""


def test_a_batch_ended_by_sigterm_leaves_no_partial_file_and_a_rerun_finishes(tmp_path):
    names = [f"p{k:02}.png" for k in range(30)]
    write_pictures(tmp_path / "in", names, size=(40, 60))
    out = tmp_path / "out"
    env = dict(os.environ, PYTHONPATH=PACKAGE_ROOT)
    child = subprocess.Popen([sys.executable, "-c", SLOW_WRITES, str(tmp_path / "in"), str(out)], env=env)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and not (out.exists() and [n for n in os.listdir(out) if n.endswith(".png")]):
        time.sleep(0.01)
    time.sleep(0.05)  # further pictures are being written now
    child.send_signal(signal.SIGTERM)
    assert child.wait(timeout=60) == -signal.SIGTERM
    written = sorted(n for n in os.listdir(out))
    assert 1 <= len(written) < len(names) and not leftovers(out)
    neon = tessary.Style.preset("neon")
    result = tessary.batch(tmp_path / "in", neon, out, progress=False)
    assert [os.path.basename(p) for p in result.skipped] == written
    assert len(result.done) + len(result.skipped) == len(names) and not result.failed
    outputs_match(result, neon)
