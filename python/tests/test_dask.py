"""tessary.dask.apply_style against a LocalCluster of worker processes: the bytes of tessary.batch."""

import logging
import os

import numpy as np
import pytest
from PIL import Image

import tessary
from conftest import PACKAGE_ROOT, picture

distributed = pytest.importorskip("distributed", reason="tessary.dask needs Debian's python3-distributed")
dask_bag = pytest.importorskip("dask.bag", reason="tessary.dask needs Debian's python3-dask")
pytestmark = pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")


@pytest.fixture(scope="module")
def client():
    # The workers are new processes: they find the package and its libraries through the environment.
    saved = os.environ.get("PYTHONPATH")
    os.environ["PYTHONPATH"] = os.pathsep.join(filter(None, [PACKAGE_ROOT, saved]))
    # Every listening socket on the loopback address, the web servers of scheduler and workers included.
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True, host="127.0.0.1",
                                       dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0",
                                       silence_logs=logging.ERROR)
    try:
        with distributed.Client(cluster) as c:
            yield c
    finally:
        cluster.close()
        if saved is None:
            del os.environ["PYTHONPATH"]
        else:
            os.environ["PYTHONPATH"] = saved


@pytest.fixture
def pictures(tmp_path):
    folder = tmp_path / "in"
    folder.mkdir()
    for k in range(6):
        Image.fromarray(picture(30 + k, 41, seed=k)).save(folder / f"p{k}.png")
    (folder / "broken.png").write_bytes(b"\x89PNG\r\n\x1a\n not really")
    return folder


# A pattern given as pixels: the workers cannot read it from a file, so it must travel with the style.
STYLE = tessary.Style([("pattern-fill", {"pattern": picture(7, 5, seed=9), "scale": 60}),
                       ("drop-shadow", {"size": 4}), ("stroke", {"size": 2})])


def same_files(a, b):
    names = sorted(os.listdir(a))
    assert names == sorted(os.listdir(b)) and names
    for name in names:
        assert (a / name).read_bytes() == (b / name).read_bytes(), name


def test_the_cluster_gives_the_bytes_of_batch(client, pictures, tmp_path):
    here = tessary.batch(pictures, STYLE, tmp_path / "batch", progress=False)
    there = tessary.dask.apply_style(client, [pictures], STYLE, tmp_path / "dask", progress=False)
    assert isinstance(there, tessary.BatchResult)
    assert (there.done, there.skipped) == (here.done, here.skipped) and len(there.done) == 6
    assert [p for p, _ in there.failed] == [str(pictures / "broken.png")] == [p for p, _ in here.failed]
    same_files(tmp_path / "batch", tmp_path / "dask")

    again = tessary.dask.apply_style(client, pictures, STYLE, tmp_path / "dask", progress=False)
    assert again.done == [] and again.skipped == here.done


def test_a_bag_of_paths_gives_the_same_bytes(client, pictures, tmp_path):
    paths = sorted(str(p) for p in pictures.iterdir())
    bag = dask_bag.from_sequence(paths, npartitions=3)
    result = tessary.dask.apply_style(client, bag, STYLE, tmp_path / "bag", progress=False)
    assert sorted(result.done) == [p for p in paths if "broken" not in p]
    assert [p for p, _ in result.failed] == [str(pictures / "broken.png")]
    tessary.batch(paths, STYLE, tmp_path / "batch", progress=False)
    same_files(tmp_path / "batch", tmp_path / "bag")
    with Image.open(tmp_path / "bag" / "p0.png") as image:
        np.testing.assert_array_equal(np.asarray(image), STYLE.apply(picture(30, 41, seed=0)))
