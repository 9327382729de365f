"""A style drawn on many pictures across a Dask cluster: each task one picture, gathered as tessary.batch.

Needs dask and distributed (Debian python3-dask, python3-distributed). The workers run this package
with its libraries and read and write the paths they are given (a shared file system, for workers on
other machines).
"""

import os
import threading

import dask.bag
import distributed

from ._batch import Reporter, gather, plan, reason, render_file
from ._style import _pad, _rebuild, coerce

__all__ = ["apply_style"]

_styles = {}  # in each worker process: digest -> Style, parsed once
_styles_lock = threading.Lock()


def _style(payload):
    text, patterns, digest = payload
    with _styles_lock:
        style = _styles.get(digest)
    if style is None:
        style = _rebuild(text, patterns)
        if style.digest != digest:
            raise ValueError("the style's digest differs on this worker; is its tessary library another one?")
        with _styles_lock:
            if len(_styles) >= 16:
                _styles.clear()
            _styles[digest] = style
    return style


def _task(source, target, payload, pad, skip_up_to_date):
    """One picture on a worker: (outcome, reason); failures are returned, not raised."""
    try:
        return render_file(_style(payload), source, target, pad, skip_up_to_date), None
    except Exception as exc:
        return "failed", reason(exc)


def _bag_task(source, payload, out_dir, suffix, pad, skip_up_to_date):
    source = os.fsdecode(source)
    target = os.path.join(out_dir, os.path.splitext(os.path.basename(source))[0] + suffix)
    return (source, target) + _task(source, target, payload, pad, skip_up_to_date)


def apply_style(client, paths_or_bag, style, out_dir, *, pad="auto", skip_up_to_date=True, suffix=".png",
                progress=True):
    """Draws a style on many pictures on the workers of client (a distributed.Client); returns the
    BatchResult tessary.batch gives, with the same output bytes.

    paths_or_bag: what tessary.batch takes (files, folders, list files; expanded here, where the client
    runs, one task per picture), or a dask.bag.Bag of picture paths (one task per partition; outputs
    named after the pictures' file names). The style (a Style, preset name, style file or JSON text)
    travels to the workers as its JSON text, with the pixels of any pattern it holds.
    """
    style = coerce(style)
    pad = "auto" if _pad(pad) < 0 else _pad(pad)
    payload = (style.to_json(), style._pattern_state(), style.digest)
    out_dir = os.fsdecode(out_dir)
    if isinstance(paths_or_bag, dask.bag.Bag):
        return _from_bag(client, paths_or_bag, payload, out_dir, suffix, pad, skip_up_to_date, progress)

    tasks, failed = plan(paths_or_bag, out_dir, suffix)
    reporter = Reporter(len(tasks) + len(failed), progress)
    for path, why in failed:
        reporter.update(path, "failed", why)
    outcomes = [None] * len(tasks)
    futures = []
    try:
        if tasks:  # the payload goes in each task: a few kB of JSON, with any pattern's pixels
            futures = client.map(_task, [s for s, _ in tasks], [t for _, t in tasks], payload=payload, pad=pad,
                                 skip_up_to_date=skip_up_to_date, pure=False)
        where = {future.key: k for k, future in enumerate(futures)}
        for future, value in distributed.as_completed(futures, with_results=True, raise_errors=False):
            k = where[future.key]
            outcomes[k] = _outcome(future, value)
            reporter.update(tasks[k][0], *outcomes[k])
    except BaseException:
        client.cancel(futures)
        reporter.close()
        raise
    result = gather(tasks, failed, outcomes)
    reporter.close(result)
    return result


def _outcome(future, value):
    if future.status == "error":  # the task itself failed (a worker lost, for instance)
        return "failed", reason(value[1])
    if future.status == "cancelled":
        return "failed", "cancelled"
    return value


def _from_bag(client, bag, payload, out_dir, suffix, pad, skip_up_to_date, progress):
    mapped = bag.map(_bag_task, payload=payload, out_dir=out_dir, suffix=suffix, pad=pad,
                     skip_up_to_date=skip_up_to_date)
    futures = client.compute(mapped.to_delayed())
    reporter = Reporter(None, progress)
    parts = [None] * len(futures)
    try:
        where = {future.key: k for k, future in enumerate(futures)}
        for future, value in distributed.as_completed(futures, with_results=True, raise_errors=False):
            if future.status != "finished":
                value = [("partition %d" % where[future.key], None) + _outcome(future, value)]
            parts[where[future.key]] = value
            for source, _, outcome, why in value:
                reporter.update(source, outcome, why)
    except BaseException:
        client.cancel(futures)
        reporter.close()
        raise
    tasks, outcomes, failed, seen = [], [], [], {}
    for part in parts:
        for source, target, outcome, why in part:
            key = target and os.path.normcase(os.path.abspath(target))
            if key in seen and outcome != "failed":
                failed.append((source, f"its output {target} is also the output of {seen[key]}"))
                continue
            seen.setdefault(key, source)
            tasks.append((source, target))
            outcomes.append((outcome, why))
    result = gather(tasks, [], outcomes)
    result.failed.extend(failed)
    reporter.close(result)
    return result

