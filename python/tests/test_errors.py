"""Every error path raises its named exception, and out is never written on a failure."""

import numpy as np
import pytest

import tessary
from conftest import picture

ENTRY_POINTS = ["VX_FillWithColor", "VX_DropShadow", "VX_InnerShadow", "VX_Gloss", "VX_Stroke",
                "VX_FillWithGradient", "VX_FillWithPattern", "VX_BevelAndEmboss", "VX_GetAlphaChannel"]


@pytest.fixture
def no_image_calls(library, monkeypatch):
    """The entry points that take the picture fail the test if reached."""
    def refuse(*args):
        raise AssertionError("the library was called")
    for name in ENTRY_POINTS:
        monkeypatch.setattr(library, name, refuse)


def test_library_refusal_raises_the_status_class_and_leaves_out_alone(monkeypatch):
    # The package refuses position=7 itself (test_values); let it through to reach the library's refusal.
    position = next(o for o in tessary.stroke.effect.options if o.name == "position")
    monkeypatch.setattr(position, "convert", lambda name, value: value)
    image = picture()
    out = np.full_like(image, 0x33)
    with pytest.raises(tessary.InvalidParameter) as caught:
        tessary.stroke(image, position=7, out=out)
    assert caught.value.status == 1
    assert "stroke" in str(caught.value) and "VX_Stroke returned 1 (VX_STATUS_INVALID_PARAMETER)" in str(caught.value)
    assert (out == 0x33).all()


@pytest.mark.parametrize("status, cls, name", [
    (1, tessary.InvalidParameter, "VX_STATUS_INVALID_PARAMETER"),
    (2, tessary.OutOfMemory, "VX_STATUS_OUT_OF_MEMORY"),
    (3, tessary.NullReference, "VX_STATUS_NULL_REFERENCE"),
    (4, tessary.NotSingleChannel, "VX_STATUS_NOT_SINGLE_CHANNEL"),
    (5, tessary.UnsupportedChannels, "VX_STATUS_UNSUPPORTED_CHANNELS"),
    (77, tessary.Error, "unknown status"),
])
@pytest.mark.parametrize("order", ["rgba", "bgra"])
def test_each_status_maps_to_its_exception(library, monkeypatch, status, cls, name, order):
    monkeypatch.setattr(library, "VX_Gloss", lambda *args: status)
    image = picture()
    for out in (np.full_like(image, 0x33), np.full_like(image, 0x33)[:, ::-1]):
        with pytest.raises(cls) as caught:
            tessary.gloss(image, out=out, order=order)
        assert isinstance(caught.value, tessary.Error)
        assert caught.value.status == status and caught.value.entry_point == "VX_Gloss"
        assert f"gloss: VX_Gloss returned {status} ({name})" == str(caught.value)
        assert (out == 0x33).all()


IMAGE = picture(6, 5)
BAD_CALLS = [
    # (exception, function, positional image, keywords)
    (TypeError, tessary.color_fill, IMAGE.tolist(), {}),
    (TypeError, tessary.color_fill, IMAGE.astype(np.float32), {}),
    (TypeError, tessary.color_fill, IMAGE.astype(np.uint16), {}),
    (ValueError, tessary.color_fill, IMAGE[..., :2], {}),  # H x W x 3 is taken as opaque RGB
    (ValueError, tessary.color_fill, IMAGE[..., 0], {}),
    (ValueError, tessary.color_fill, IMAGE[:0], {}),
    (TypeError, tessary.color_fill, IMAGE, {"mask": IMAGE[..., 3].astype(np.int16)}),
    (ValueError, tessary.color_fill, IMAGE, {"mask": IMAGE[:5, :, 3]}),
    (ValueError, tessary.color_fill, IMAGE, {"mask": IMAGE[..., 3:]}),
    (ValueError, tessary.color_fill, IMAGE, {"out": np.zeros((6, 4, 4), np.uint8)}),
    (TypeError, tessary.color_fill, IMAGE, {"out": np.zeros((6, 5, 4), np.int32)}),
    (ValueError, tessary.color_fill, IMAGE, {"order": "argb"}),
    (TypeError, tessary.color_fill, IMAGE, {"colour": "#ffffff"}),
    (ValueError, tessary.color_fill, IMAGE, {"blend_mode": "lighter"}),
    (ValueError, tessary.color_fill, IMAGE, {"blend_mode": 23}),
    (TypeError, tessary.color_fill, IMAGE, {"opacity": "80"}),
    (ValueError, tessary.color_fill, IMAGE, {"opacity": 2**31}),
    (ValueError, tessary.color_fill, IMAGE, {"color": "#12345"}),
    (ValueError, tessary.color_fill, IMAGE, {"color": (1, 2, 300)}),
    (ValueError, tessary.color_fill, IMAGE, {"red": 256}),
    (ValueError, tessary.drop_shadow, IMAGE, {"angle": float("nan")}),
    (ValueError, tessary.drop_shadow, IMAGE, {"contour": "cone"}),
    (ValueError, tessary.drop_shadow, IMAGE, {"contour": np.zeros(255, np.uint8)}),
    (TypeError, tessary.drop_shadow, IMAGE, {"contour": np.zeros(256, np.int64)}),
    (ValueError, tessary.stroke, IMAGE, {"position": "around"}),
    (ValueError, tessary.gloss, IMAGE, {"invert": "maybe"}),
    (ValueError, tessary.gradient_fill, IMAGE, {"gradient_style": "shape-burst"}),
    (ValueError, tessary.gradient_fill, IMAGE, {"preset": 7}),
    (ValueError, tessary.pattern_fill, IMAGE, {"pattern": "@bricks"}),
    (ValueError, tessary.pattern_fill, IMAGE, {"pattern": IMAGE[..., :3]}),
    (ValueError, tessary.bevel, IMAGE, {"shadow_blend_mode": "behind"}),
    (TypeError, tessary.bevel, IMAGE, {"blend_mode": "normal"}),
]


@pytest.mark.parametrize("exc, function, image, settings", BAD_CALLS,
                         ids=[f"{c[1].__name__}-{i}" for i, c in enumerate(BAD_CALLS)])
def test_bad_arguments_raise_before_the_library_is_called(no_image_calls, exc, function, image, settings):
    out = settings.pop("out", np.full((6, 5, 4), 0x44, np.uint8))
    before = out.copy()
    with pytest.raises(exc):
        function(image, out=out, **settings)
    np.testing.assert_array_equal(out, before)


def test_read_only_out_is_refused(no_image_calls):
    out = np.zeros_like(IMAGE)
    out.flags.writeable = False
    with pytest.raises(ValueError):
        tessary.stroke(IMAGE, out=out)


def test_apply_refuses_unknown_effects_and_settings():
    from PIL import Image
    image = Image.fromarray(IMAGE, "RGBA")
    with pytest.raises(ValueError):
        tessary.apply(image, "emboss")
    with pytest.raises(TypeError):
        tessary.apply(image, "stroke", spread=3)
    with pytest.raises(TypeError):
        tessary.apply(image, "alpha-channel", size=3)
