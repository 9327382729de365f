"""Time of a package call against the bare ctypes call on a 1024 x 1024 image, and of the RGBA/BGRA swap.

    TESSARY_LIBRARY=build/linux/lib/libtessary.so.0 python3 python/bench/overhead.py [SIZE] [REPEATS]
"""

import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import tessary  # noqa: E402
from tessary import _library  # noqa: E402


def best(function, repeats):
    """Median of repeats timings, in milliseconds."""
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        function()
        times.append(time.perf_counter() - start)
    return 1000 * float(np.median(times))


def main():
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 1024
    repeats = int(sys.argv[2]) if len(sys.argv) > 2 else 31
    lib = _library.current()
    rng = np.random.default_rng(1)
    bgra = rng.integers(0, 256, (size, size, 4), dtype=np.uint8)
    yy, xx = np.mgrid[0:size, 0:size]
    bgra[..., 3] = np.where(np.hypot(xx - size / 2, yy - size / 2) < size / 3, 255, 0)
    rgba = np.ascontiguousarray(bgra[..., [2, 1, 0, 3]])
    mask = np.ascontiguousarray(bgra[..., 3])
    dest = np.empty_like(bgra)
    curve = tessary.curve_table("linear")
    print(f"library {lib.path}, {size}x{size}, median of {repeats} runs (ms)")

    cases = {
        "color_fill": (lambda: lib.VX_FillWithColor(bgra.ctypes.data, dest.ctypes.data, mask.ctypes.data, size,
                                                     size, 4 * size, 3, 80, 32, 112, 224),
                       lambda image, **k: tessary.color_fill(image, blend_mode="multiply", opacity=80, color="#e07020", **k)),
        "drop_shadow": (lambda: lib.VX_DropShadow(bgra.ctypes.data, dest.ctypes.data, mask.ctypes.data, size,
                                                   size, 4 * size, 0, 75, 0, 0, 0, 120.0, 5, 0, 5, 0,
                                                   curve.ctypes.data),
                        tessary.drop_shadow),
    }
    print("columns: the bare ctypes call; the package with order='bgra' and out=; with a new result; with the\n"
          "mask taken from the image's alpha; with RGBA input and a new result; RGBA with out=")
    print(f"{'effect':12} {'ctypes':>8} {'bgra,out':>9} {'bgra':>8} {'no mask':>8} {'rgba':>8} {'rgba,out':>9}"
          "  overhead bgra,out")
    for name, (direct, wrapped) in cases.items():
        c = best(direct, repeats)
        b_out = best(lambda: wrapped(bgra, mask=mask, out=dest, order="bgra"), repeats)
        b_new = best(lambda: wrapped(bgra, mask=mask, order="bgra"), repeats)
        b_alpha = best(lambda: wrapped(bgra, out=dest, order="bgra"), repeats)
        r_new = best(lambda: wrapped(rgba, mask=mask), repeats)
        r_out = best(lambda: wrapped(rgba, mask=mask, out=dest), repeats)
        print(f"{name:12} {c:8.3f} {b_out:9.3f} {b_new:8.3f} {b_alpha:8.3f} {r_new:8.3f} {r_out:9.3f}  "
              f"{b_out - c:+.3f} ms ({100 * (b_out - c) / c:+.1f} %)")

    fresh = np.empty_like(rgba)
    print(f"swap into another array: {best(lambda: tessary.copy_swapped(fresh, rgba), repeats):.3f} ms; "
          f"in place: {best(lambda: tessary.copy_swapped(fresh, fresh), repeats):.3f} ms; "
          f"plain copy: {best(lambda: np.copyto(fresh, rgba), repeats):.3f} ms; "
          f"alpha mask by the library: {best(lambda: tessary.alpha_channel(bgra, order='bgra'), repeats):.3f} ms")


if __name__ == "__main__":
    main()
