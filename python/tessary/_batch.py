"""Many pictures through one style: side by side, written atomically, reruns skipping what is up to date."""

import contextlib
import json
import os
import signal
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor, as_completed
from dataclasses import dataclass, field

from ._style import _pad, _threads, coerce

DIGEST_KEY = "tessary-style-sha256"  # PNG text chunks of an output: the style's digest and the pad
PAD_KEY = "tessary-pad"
SIDECAR = ".tessary-style"  # beside outputs of formats without text chunks: the same two in JSON
LIST_SUFFIXES = (".txt", ".lst", ".list")


@dataclass
class BatchResult:
    """What a batch did: done and skipped (up to date) list input paths in input order, failed lists
    (path, reason), outputs maps every done or skipped input to its output."""

    done: list = field(default_factory=list)
    skipped: list = field(default_factory=list)
    failed: list = field(default_factory=list)
    outputs: dict = field(default_factory=dict)

    @property
    def ok(self):
        return not self.failed

    @property
    def exit_status(self):
        """0 when nothing failed, else 1 (for sys.exit)."""
        return 1 if self.failed else 0

    def __str__(self):
        total = len(self.done) + len(self.skipped) + len(self.failed)
        return (f"{total} picture{'s' * (total != 1)}: {len(self.done)} done, {len(self.skipped)} up to date, "
                f"{len(self.failed)} failed")


# ---- which pictures, and where their outputs go


def _picture_suffixes():
    from PIL import Image
    Image.init()
    return {ext for ext, name in Image.registered_extensions().items() if name in Image.OPEN}


def plan(inputs, out_dir, suffix=".png"):
    """([(input, output), ...], [(path, reason), ...]) for files, folders (walked, hidden entries and
    out_dir left out; outputs keep the path below the folder) and list files (.txt, .lst, .list: one path
    a line, relative to the list's folder, blank lines and # comments ignored)."""
    if isinstance(inputs, (str, bytes, os.PathLike)):
        inputs = [inputs]
    out_dir = os.fsdecode(out_dir)
    out_abs = os.path.abspath(out_dir)
    pictures = None
    tasks, failed, seen = [], [], {}

    def add(source, relative):
        target = os.path.join(out_dir, os.path.splitext(relative)[0] + suffix)
        key = os.path.normcase(os.path.abspath(target))
        if key in seen:
            failed.append((source, f"its output {target} is also the output of {seen[key]}"))
        elif key == os.path.normcase(os.path.abspath(source)):
            failed.append((source, f"its output {target} would replace it"))
        else:
            seen[key] = source
            tasks.append((source, target))

    def expand(path, listed):
        nonlocal pictures
        if os.path.isdir(path):
            if pictures is None:
                pictures = _picture_suffixes()
            for root, folders, files in os.walk(path):
                folders[:] = sorted(f for f in folders if not f.startswith(".")
                                    and os.path.abspath(os.path.join(root, f)) != out_abs)
                for name in sorted(files):
                    if not name.startswith(".") and os.path.splitext(name)[1].lower() in pictures:
                        full = os.path.join(root, name)
                        add(full, os.path.relpath(full, path))
        elif os.path.isfile(path) and not listed and os.path.splitext(path)[1].lower() in LIST_SUFFIXES:
            try:
                with open(path, encoding="utf-8") as f:
                    lines = f.read().splitlines()
            except (OSError, UnicodeDecodeError) as exc:
                failed.append((path, f"cannot read the list: {exc}"))
                return
            folder = os.path.dirname(path)
            for line in lines:
                line = line.strip()
                if line and not line.startswith("#"):
                    expand(os.path.join(folder, line), True)
        elif os.path.isfile(path):
            add(path, os.path.basename(path))
        else:
            failed.append((path, "no such file or folder"))

    for item in inputs:
        expand(os.fsdecode(item), False)
    return tasks, failed


# ---- one picture


class _Stopped(Exception):
    """The batch was stopped before this picture's output was put in place."""


_umask_value = None


def _umask():
    global _umask_value
    if _umask_value is None:
        try:
            with open("/proc/self/status") as f:
                _umask_value = next(int(line.split()[1], 8) for line in f if line.startswith("Umask:"))
        except (OSError, StopIteration, ValueError, IndexError):
            _umask_value = os.umask(0o22)
            os.umask(_umask_value)
    return _umask_value


def _format(target):
    from PIL import Image
    Image.init()
    extension = os.path.splitext(target)[1].lower()
    name = Image.registered_extensions().get(extension)
    if name is None or name not in Image.SAVE:
        raise ValueError(f"no picture format to write for the suffix {extension!r}")
    return name


def _recorded(target):
    """(digest, pad) an output records, or None."""
    try:
        if _format(target) == "PNG":
            from PIL import Image
            with Image.open(target) as picture:
                info = picture.info
                return info.get(DIGEST_KEY), info.get(PAD_KEY)
        with open(target + SIDECAR, encoding="utf-8") as f:
            info = json.load(f)
        return info.get("sha256"), info.get("pad")
    except Exception:  # an output that cannot be read back is redone
        return None


def up_to_date(source, target, style, pad="auto"):
    """Whether target exists, is not older than source and records this style's digest and pad."""
    try:
        if os.stat(target).st_mtime_ns < os.stat(source).st_mtime_ns:
            return False
    except OSError:
        return False
    return _recorded(target) == (style.digest, str(pad))


def _replace(folder, name, write, stop=None):
    """Writes a file through a temporary one in the same folder, then renames it into place."""
    handle, temporary = tempfile.mkstemp(prefix=f".{name}.", suffix=".part", dir=folder)
    try:
        with os.fdopen(handle, "wb") as f:
            write(f)
        os.chmod(temporary, 0o666 & ~_umask())
        if stop is not None and stop.is_set():
            raise _Stopped()
        os.replace(temporary, os.path.join(folder, name))
    except BaseException:
        with contextlib.suppress(OSError):
            os.unlink(temporary)
        raise


def render_file(style, source, target, pad="auto", skip_up_to_date=True, stop=None, threads=1):
    """Draws style on one picture file and writes target atomically; 'done' or 'skipped'. threads: as
    Style.apply takes them (default 1)."""
    from PIL import Image
    from PIL.PngImagePlugin import PngInfo

    from ._pillow import to_rgba

    if skip_up_to_date and up_to_date(source, target, style, pad):
        return "skipped"
    kind = _format(target)
    with Image.open(source) as picture:
        rgba = to_rgba(picture)[0]
    if stop is not None and stop.is_set():
        raise _Stopped()
    result = Image.fromarray(style.apply(rgba, pad=pad, threads=threads), "RGBA")
    folder, name = os.path.split(os.path.abspath(target))
    os.makedirs(folder, exist_ok=True)
    if kind == "PNG":
        info = PngInfo()
        info.add_text(DIGEST_KEY, style.digest)
        info.add_text(PAD_KEY, str(pad))
        _replace(folder, name, lambda f: result.save(f, "PNG", pnginfo=info), stop)
        with contextlib.suppress(FileNotFoundError):
            os.unlink(target + SIDECAR)
    else:  # the picture first: a sidecar never vouches for an output that is not in place
        _replace(folder, name, lambda f: result.save(f, kind), stop)
        text = json.dumps({"sha256": style.digest, "pad": str(pad)}).encode()
        _replace(folder, name + SIDECAR, lambda f: f.write(text))
    return "done"


def reason(exc):
    """The text a failure is listed with."""
    text = str(exc)
    return text if text else type(exc).__name__


# ---- progress


class Reporter:
    """A tqdm bar on a terminal (when tqdm is installed), else a plain line a picture; nothing when off.
    The closing summary lists the failures."""

    def __init__(self, total, progress=True, stream=None):
        self.stream = stream if stream is not None else sys.stderr
        self.total = total
        self.count = 0
        self.bar = None
        self.lines = False
        if not progress:
            return
        terminal = getattr(self.stream, "isatty", lambda: False)()
        if terminal:
            try:
                from tqdm import tqdm
                self.bar = tqdm(total=total, unit=" pictures", file=self.stream, dynamic_ncols=True)
            except ImportError:
                pass
        self.lines = self.bar is None

    def update(self, source, outcome, why=None):
        self.count += 1
        if self.bar is not None:
            if outcome == "failed":
                self.bar.write(f"failed: {source}: {why}", file=self.stream)
            self.bar.update(1)
        elif self.lines:
            total = "?" if self.total is None else str(self.total)
            detail = f": {why}" if why else ""
            print(f"[{self.count:>{len(total)}}/{total}] {outcome} {source}{detail}", file=self.stream, flush=True)

    def close(self, result=None):
        if self.bar is not None:
            self.bar.close()
        if not (self.bar is not None or self.lines):
            return
        if result is None:
            of = "" if self.total is None else f" of {self.total}"
            print(f"stopped after {self.count}{of}; run again to finish", file=self.stream, flush=True)
            return
        print(result, file=self.stream)
        for path, why in result.failed:
            print(f"  failed: {path}: {why}", file=self.stream)
        self.stream.flush()


def gather(tasks, failed, outcomes):
    """The BatchResult of planned tasks and their outcomes ((outcome, reason) per task, in order)."""
    result = BatchResult(failed=list(failed))
    for (source, target), (outcome, why) in zip(tasks, outcomes):
        if outcome == "failed":
            result.failed.append((source, why))
        else:
            (result.done if outcome == "done" else result.skipped).append(source)
            result.outputs[source] = target
    return result


# ---- many pictures


class _Terminated(BaseException):
    pass


@contextlib.contextmanager
def _sigterm_after_cleanup():
    """While a batch runs in the main thread, SIGTERM (when nothing else handles it) first lets the
    batch remove its temporary files, then ends the process as it would have."""
    if (not hasattr(signal, "SIGTERM") or os.name == "nt" or threading.current_thread() is not threading.main_thread()
            or signal.getsignal(signal.SIGTERM) is not signal.SIG_DFL):
        yield
        return

    def handler(signum, frame):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)  # once; the cleanup is not interrupted again
        raise _Terminated()

    signal.signal(signal.SIGTERM, handler)
    try:
        yield
    except _Terminated:
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        signal.raise_signal(signal.SIGTERM)
        raise
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_DFL)


def _cores():
    try:
        return len(os.sched_getaffinity(0))
    except (AttributeError, OSError):
        return os.cpu_count() or 1


def _one(style, source, target, pad, skip_up_to_date, stop, threads):
    if stop.is_set():
        return "stopped", None
    try:
        return render_file(style, source, target, pad, skip_up_to_date, stop, threads), None
    except _Stopped:
        return "stopped", None
    except Exception as exc:
        return "failed", reason(exc)


def batch(inputs, style, out_dir, jobs=None, skip_up_to_date=True, progress=True, pad="auto", suffix=".png",
          threads=1):
    """Draws a style on many pictures, side by side; returns a BatchResult.

    inputs: a picture file, a folder, a list file, or a list of them. style: a tessary.Style, a preset
    name, a style file or JSON text. Outputs go to out_dir as name + suffix (PNG by default; other
    formats by suffix as Pillow writes them), written through a temporary file and renamed, and record
    the style's digest and pad; with skip_up_to_date a rerun skips outputs not older than their input
    that record the same. jobs: pictures at once (default: the cores this process may use); threads:
    the threads of each picture (default 1, as the pictures already share the cores; None: the cores),
    which decide no byte of an output. A picture
    that fails is listed with its reason while the others go on. An interrupt (KeyboardInterrupt,
    SIGTERM) stops the batch without leaving partial files; a rerun finishes it.
    """
    style = coerce(style)
    pad = "auto" if _pad(pad) < 0 else _pad(pad)
    tasks, failed = plan(inputs, out_dir, suffix)
    reporter = Reporter(len(tasks) + len(failed), progress)
    for path, why in failed:
        reporter.update(path, "failed", why)
    threads = _threads(threads)
    jobs = _cores() if jobs is None else int(jobs)
    if jobs < 1:
        raise ValueError(f"jobs expects at least 1, got {jobs}")
    stop = threading.Event()
    outcomes = [None] * len(tasks)
    with _sigterm_after_cleanup():
        pool = ThreadPoolExecutor(max(1, min(jobs, len(tasks))), thread_name_prefix="tessary-batch")
        futures = {}
        try:
            for k, (source, target) in enumerate(tasks):
                futures[pool.submit(_one, style, source, target, pad, skip_up_to_date, stop, threads)] = k
            for future in as_completed(futures):
                k = futures[future]
                outcomes[k] = future.result()
                reporter.update(tasks[k][0], *outcomes[k])
        except BaseException:
            stop.set()
            for future in futures:
                future.cancel()
            pool.shutdown(wait=True)
            reporter.close()
            raise
        pool.shutdown(wait=True)
    result = gather(tasks, failed, outcomes)
    reporter.close(result)
    return result


def main(argv=None):
    """python -m tessary batch --style STYLE --out DIR [--jobs N] [--threads N] [--pad auto|N] [--force]
    [--quiet] IN..."""
    import argparse

    parser = argparse.ArgumentParser(prog="python -m tessary", description="Tessary layer styles.")
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("batch", help="draw a style on many pictures",
                              description="Draws a style on pictures (files, folders, list files) side by "
                                          "side; exit status 1 if any failed.")
    run.add_argument("inputs", nargs="+", metavar="IN", help="a picture, a folder or a list file (.txt)")
    run.add_argument("--style", required=True, help="a style file or a preset's name")
    run.add_argument("--out", required=True, metavar="DIR", help="the folder of the outputs")
    run.add_argument("--jobs", type=int, default=None, metavar="N", help="pictures at once (default: the cores)")
    run.add_argument("--threads", type=int, default=1, metavar="N",
                     help="threads a picture (default 1; 0: the cores); the bytes are the same for every N")
    run.add_argument("--pad", default="auto", metavar="auto|N", help="canvas growth (default: auto)")
    run.add_argument("--suffix", default=".png", help="the outputs' suffix, which picks the format (.png)")
    run.add_argument("--force", action="store_true", help="redo outputs that are up to date")
    run.add_argument("--quiet", action="store_true", help="print nothing but errors")
    args = parser.parse_args(argv)
    pad = args.pad if args.pad.lower() == "auto" else None
    if pad is None:
        try:
            pad = int(args.pad)
        except ValueError:
            parser.error(f"--pad expects auto or a number of pixels, got {args.pad!r}")
    from ._errors import Error
    try:
        result = batch(args.inputs, args.style, args.out, jobs=args.jobs, skip_up_to_date=not args.force,
                       progress=not args.quiet, pad=pad, suffix=args.suffix, threads=args.threads)
    except KeyboardInterrupt:
        return 130
    except (Error, OSError, ValueError, TypeError) as exc:
        print(f"tessary batch: {exc}", file=sys.stderr)
        return 2
    if args.quiet:
        for path, why in result.failed:
            print(f"failed: {path}: {why}", file=sys.stderr)
    return result.exit_status
