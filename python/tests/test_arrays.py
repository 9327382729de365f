"""Byte orders, out= and in-place work, and strided layouts."""

import numpy as np
import pytest

import tessary
from conftest import picture

# One setting off its default per effect, so every entry point's arguments travel.
EFFECTS = [
    (tessary.color_fill, {"blend_mode": "overlay"}),
    (tessary.drop_shadow, {"distance": 3}),
    (tessary.inner_shadow, {"size": 3}),
    (tessary.gloss, {"contour": "dip"}),
    (tessary.stroke, {"position": "center"}),
    (tessary.gradient_fill, {"gradient_style": "radial", "preset": "blue-red-yellow"}),
    (tessary.pattern_fill, {"scale": 70}),
    (tessary.bevel, {"size": 4}),
]
IDS = [f.__name__ for f, _ in EFFECTS]


def swap(a):
    return np.ascontiguousarray(a[..., [2, 1, 0, 3]])


@pytest.mark.parametrize("effect, settings", EFFECTS, ids=IDS)
def test_rgba_and_bgra_orders_agree(effect, settings):
    rgba = picture()
    pattern = picture(9, 6, seed=1)
    if effect is tessary.pattern_fill:
        settings = dict(settings, pattern=pattern)
    from_rgba = effect(rgba, **settings)
    if effect is tessary.pattern_fill:
        settings = dict(settings, pattern=swap(pattern))
    from_bgra = effect(swap(rgba), order="bgra", **settings)
    np.testing.assert_array_equal(from_rgba, swap(from_bgra))
    assert not np.array_equal(from_rgba, rgba)


@pytest.mark.parametrize("order", ["rgba", "bgra"])
@pytest.mark.parametrize("effect, settings", EFFECTS, ids=IDS)
def test_out_in_place_and_prefilled_equal_a_fresh_result(effect, settings, order):
    image = picture()
    kept = image.copy()
    fresh = effect(image, order=order, **settings)
    np.testing.assert_array_equal(image, kept)  # the input is not written without out=
    assert fresh.flags.c_contiguous and fresh.shape == image.shape

    junk = np.full_like(image, 0x5A)
    assert effect(image, out=junk, order=order, **settings) is junk
    np.testing.assert_array_equal(junk, fresh)

    assert effect(image, out=image, order=order, **settings) is image
    np.testing.assert_array_equal(image, fresh)


def _inside(big, height, width, pitch_pixels, offset=0):
    """An H x W x 4 view into a bigger buffer whose rows are pitch_pixels pixels apart."""
    return big.reshape(-1, pitch_pixels, 4)[offset:offset + height, 1:1 + width]


# name -> builds a view of the picture with that layout, and whether the library takes it as it lies
LAYOUTS = {
    "packed": lambda p: (p.copy(), True),
    "padded rows": lambda p: _place(p, p.shape[1] + 3),
    "rows 5 x W apart": lambda p: _place(p, p.shape[1] * 5 // 4 + 2),
    "channels from a wider array": lambda p: (np.concatenate([p, p[..., :2]], axis=2)[..., :4], False),
    "upside-down view": lambda p: (p[::-1].copy()[::-1], False),
    "every other column": lambda p: (np.repeat(p, 2, axis=1)[:, ::2], False),
    "fortran order": lambda p: (np.asfortranarray(p), False),
}


def _place(p, pitch_pixels):
    height, width = p.shape[:2]
    big = np.random.default_rng(5).integers(0, 256, ((height + 1) * pitch_pixels * 4,), dtype=np.uint8)
    view = _inside(big, height, width, pitch_pixels)
    view[...] = p
    return view, 4 * width <= 4 * pitch_pixels < 5 * width


@pytest.mark.parametrize("layout", list(LAYOUTS))
@pytest.mark.parametrize("order", ["rgba", "bgra"])
@pytest.mark.parametrize("effect, settings", [EFFECTS[1], EFFECTS[6], EFFECTS[7]], ids=[IDS[1], IDS[6], IDS[7]])
def test_strided_images_and_outs(effect, settings, order, layout):
    p = picture()
    want = effect(p, order=order, **settings)
    image, _ = LAYOUTS[layout](p)
    np.testing.assert_array_equal(effect(image, order=order, **settings), want)

    out, _ = LAYOUTS[layout](np.zeros_like(p))
    assert effect(p, out=out, order=order, **settings) is out
    np.testing.assert_array_equal(out, want)

    image, _ = LAYOUTS[layout](p)
    assert effect(image, out=image, order=order, **settings) is image
    np.testing.assert_array_equal(image, want)


@pytest.mark.parametrize("effect, settings", EFFECTS, ids=IDS)
def test_row_padding_is_left_alone(effect, settings):
    p = picture()
    pitch = p.shape[1] + 5
    big = np.random.default_rng(9).integers(0, 256, ((p.shape[0] + 1) * pitch * 4,), dtype=np.uint8)
    before = big.copy()
    out = _inside(big, p.shape[0], p.shape[1], pitch)
    effect(p, out=out, **settings)
    np.testing.assert_array_equal(out, effect(p, **settings))
    _inside(big, p.shape[0], p.shape[1], pitch)[...] = _inside(before, p.shape[0], p.shape[1], pitch)
    np.testing.assert_array_equal(big, before)


def test_passable_layouts_reach_the_library_without_a_copy(library, monkeypatch):
    p = picture()
    real = library.VX_FillWithColor
    for layout, build in LAYOUTS.items():
        image, passable = build(p)
        seen = {}

        def spy(src, dest, alpha, width, height, stride, *rest):
            seen.update(src=src, dest=dest, stride=stride)
            return real(src, dest, alpha, width, height, stride, *rest)

        monkeypatch.setattr(library, "VX_FillWithColor", spy)
        tessary.color_fill(image, out=image, order="bgra")
        assert (seen["src"] == image.ctypes.data == seen["dest"]) == passable, layout
        if passable:
            assert seen["stride"] == (image.strides[0] if image.shape[0] > 1 else 4 * image.shape[1])


def test_alpha_channel_and_curve_table():
    p = picture()
    image, _ = LAYOUTS["padded rows"](p)
    np.testing.assert_array_equal(tessary.alpha_channel(image), p[..., 3])
    np.testing.assert_array_equal(tessary.alpha_channel(swap(p), order="bgra"), p[..., 3])
    out = np.zeros(p.shape[:2], np.uint8)
    assert tessary.alpha_channel(p, out=out) is out
    np.testing.assert_array_equal(out, p[..., 3])

    np.testing.assert_array_equal(tessary.curve_table(), np.arange(256))
    for name in tessary.CONTOURS:
        number = tessary.CONTOURS.index(name)
        np.testing.assert_array_equal(tessary.curve_table(name), tessary.curve_table(number))
    assert tessary.curve_table("wave").dtype == np.uint8 and tessary.curve_table("wave").shape == (256,)
    # A table passed as an array gives what its preset name gives.
    np.testing.assert_array_equal(tessary.gloss(p, contour=tessary.curve_table("peak")),
                                  tessary.gloss(p, contour="peak"))


@pytest.mark.parametrize("layout", list(LAYOUTS))
def test_copy_swapped_exchanges_red_and_blue_in_every_layout(layout):
    p = picture()
    want = swap(p)
    view, _ = LAYOUTS[layout](p)
    fresh = np.zeros_like(p)
    assert tessary.copy_swapped(fresh, view) is fresh
    np.testing.assert_array_equal(fresh, want)
    target, _ = LAYOUTS[layout](np.zeros_like(p))
    np.testing.assert_array_equal(tessary.copy_swapped(target, p), want)
    assert tessary.copy_swapped(view, view) is view
    np.testing.assert_array_equal(view, want)
    # Overlapping but not the same array: the source is read before it is overwritten.
    wide = np.concatenate([p, p], axis=1)
    tessary.copy_swapped(wide[:, 1:54], wide[:, :53])
    np.testing.assert_array_equal(wide[:, 1:54], want)


def test_threads_give_what_one_thread_gives():
    from concurrent.futures import ThreadPoolExecutor
    pictures = [picture(96, 128, seed=s) for s in range(8)]
    work = [(pictures[k], EFFECTS[k % len(EFFECTS)]) for k in range(len(pictures))]
    alone = [effect(p, **settings) for p, (effect, settings) in work]
    with ThreadPoolExecutor(4) as pool:
        together = list(pool.map(lambda job: job[1][0](job[0], **job[1][1]), work * 3))
    for k, result in enumerate(together):
        np.testing.assert_array_equal(result, alone[k % len(work)])
