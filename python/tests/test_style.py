"""tessary.Style: the same bytes as the effects called by hand, documents, presets, pads, backdrops."""

import json
import os
import pickle
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest
from PIL import Image

import tessary
from conftest import PACKAGE_ROOT, REPO, picture

SOFT_MASK = (np.add.outer(np.arange(37) * 5, np.arange(53) * 3) % 256).astype(np.uint8)

# One or two settings off their defaults per effect; the same keywords suit the function and the style.
EFFECTS = [
    (tessary.color_fill, {"blend_mode": "overlay", "color": (10, 200, 90)}),
    (tessary.drop_shadow, {"distance": 3, "spread": 20, "color": "#203080"}),
    (tessary.inner_shadow, {"size": 3, "contour": "peak"}),
    (tessary.gloss, {"invert": False, "angle": 200}),
    (tessary.stroke, {"position": "center", "size": 4}),
    (tessary.gradient_fill, {"gradient_style": "radial", "preset": "blue-red-yellow", "reverse": True}),
    (tessary.pattern_fill, {"scale": 70}),
    (tessary.bevel, {"size": 4, "highlight_color": "#fff4c0"}),
]


def swap(a):
    return np.ascontiguousarray(a[..., [2, 1, 0, 3]])


@pytest.mark.parametrize("mask", [None, SOFT_MASK], ids=["own alpha", "mask"])
@pytest.mark.parametrize("effect, settings", EFFECTS, ids=[f.__name__ for f, _ in EFFECTS])
def test_a_style_of_one_effect_gives_that_functions_bytes(effect, settings, mask):
    image = picture()
    style = tessary.Style([(effect.__name__, settings)])
    expected = effect(image, mask=mask, **settings)
    np.testing.assert_array_equal(style.apply(image, mask=mask, pad=0), expected)
    np.testing.assert_array_equal(style.apply(swap(image), mask=mask, pad=0, order="bgra"), swap(expected))


def test_three_effects_are_the_documented_calls_by_hand():
    # Listed out of order: the default order draws the fill, then the stroke, then the shadow, which
    # an outside stroke's shape casts together with the layer's (its mask: max of the shape and alpha).
    image, shape = picture(), picture()[..., 3]
    style = tessary.Style([("drop-shadow", {"distance": 4, "size": 3}), ("stroke", {"size": 2}),
                           ("color-fill", {"opacity": 60})], fill_opacity=40)
    by_hand = image.copy()
    by_hand[..., 3] = (by_hand[..., 3].astype(np.int32) * 102 + ((by_hand[..., 3].astype(np.int32) * 102) >> 8)
                       + 1) >> 8  # fill-opacity 40: level 102
    by_hand = tessary.color_fill(by_hand, mask=shape, opacity=60)
    by_hand = tessary.stroke(by_hand, mask=shape, size=2)
    by_hand = tessary.drop_shadow(by_hand, mask=np.maximum(shape, by_hand[..., 3]), distance=4, size=3)
    np.testing.assert_array_equal(style.apply(image, pad=0), by_hand)


def test_pattern_files_are_read_beside_the_style_file(tmp_path, monkeypatch):
    pattern = picture(9, 6, seed=1)
    (tmp_path / "styles").mkdir()
    Image.fromarray(pattern, "RGBA").save(tmp_path / "styles" / "wood.png")
    path = tmp_path / "styles" / "wood.json"
    path.write_text(json.dumps({"tessary-style": 1, "effects": [
        {"effect": "pattern-fill", "pattern": "wood.png", "scale": 70}]}))
    (tmp_path / "elsewhere").mkdir()
    monkeypatch.chdir(tmp_path / "elsewhere")
    style = tessary.Style.from_json(path)
    expected = tessary.pattern_fill(picture(), pattern=pattern, scale=70)
    np.testing.assert_array_equal(style.apply(picture(), pad=0), expected)
    # Given in code, as an array or a picture, the same pixels; the digest follows the pixels.
    in_code = tessary.Style([("pattern-fill", {"pattern": pattern, "scale": 70})])
    np.testing.assert_array_equal(in_code.apply(picture(), pad=0), expected)
    as_picture = tessary.Style([("pattern-fill", {"pattern": Image.fromarray(pattern), "scale": 70})])
    assert in_code.digest == as_picture.digest
    other = tessary.Style([("pattern-fill", {"pattern": pattern[::-1], "scale": 70})])
    assert other != in_code and other.to_json() == in_code.to_json()


def test_presets_are_the_shipped_files_and_render():
    shipped = sorted(name[:-5] for name in os.listdir(os.path.join(REPO, "style", "presets")))
    assert sorted(tessary.presets()) == shipped
    image = picture()
    for name in tessary.presets():
        style = tessary.Style.preset(name)
        assert style.name == name and style == tessary.Style.preset(name.upper().replace("-", "_"))
        out = style.apply(image)
        size = style.padded_size(image.shape[1], image.shape[0])
        assert out.shape == (size.height, size.width, 4)
        assert not np.array_equal(out[size.y:size.y + image.shape[0], size.x:size.x + image.shape[1]], image), name
        np.testing.assert_array_equal(tessary.Style.from_json(style.to_json()).apply(image), out)


def test_keyword_form_document_and_round_trip_agree(tmp_path):
    text = json.dumps({"tessary-style": 1, "name": "badge", "fill-opacity": 50, "order": "listed", "effects": [
        {"effect": "drop-shadow", "size": 10, "color": "#202040"},
        {"effect": "stroke", "size": 2, "color": "#ffffff", "enabled": False}]})
    document = tessary.Style.from_json(text)
    keywords = tessary.Style([("drop_shadow", {"size": 10, "color": (0x20, 0x20, 0x40)}),
                              {"effect": "stroke", "size": np.int64(2), "color": "white", "enabled": False}],
                             order="listed", fill_opacity=50, name="badge")
    assert keywords == document and hash(keywords) == hash(document)
    assert keywords != tessary.Style([("drop-shadow", {"size": 10, "color": "#202040"})])
    canonical = document.to_json()
    assert tessary.Style.from_json(canonical).to_json() == canonical
    assert json.loads(canonical)["effects"][1] == dict(json.loads(canonical)["effects"][1], enabled=False)
    (tmp_path / "badge.json").write_text(canonical)
    for source in (tmp_path / "badge.json", str(tmp_path / "badge.json"), canonical.encode()):
        assert tessary.Style.from_json(source) == document
    assert pickle.loads(pickle.dumps(document)) == document
    assert repr(document) == "<tessary.Style 'badge': drop-shadow, stroke (disabled); order listed, fill-opacity 50>"
    assert document.effects[0][0] == "drop-shadow" and document.effects[0][1]["size"] == 10
    assert (document.order, document.fill_opacity, document.opacity) == ("listed", 50, 100)


def test_a_glow_of_stops_and_a_stroke_painted_with_a_gradient_give_the_tools_bytes(tool, tmp_path):
    # Style-only effects and options: no function draws them; the tool draws the same document.
    style = tessary.Style([("outer-glow", {"size": 6, "spread": 10, "gradient": "0:#ff0000,100:#0000ff@0"}),
                           ("stroke", {"fill_type": "gradient", "gradient": "violet-orange",
                                       "gradient_style": "shape-burst", "size": 4}),
                           ("inner_glow", {"source": "center", "color": "#40ff80", "range": 60})])
    image = picture()
    out = style.apply(image, mask=SOFT_MASK)
    plain = tessary.Style([("stroke", {"size": 4})]).apply(image, mask=SOFT_MASK, pad=0)
    assert not np.array_equal(style.apply(image, mask=SOFT_MASK, pad=0), plain)
    (tmp_path / "glow.json").write_text(style.to_json())
    Image.fromarray(image, "RGBA").save(tmp_path / "in.png")
    Image.fromarray(SOFT_MASK, "L").save(tmp_path / "mask.png")
    subprocess.run([tool, "style", str(tmp_path / "in.png"), str(tmp_path / "out.png"), "--style",
                    str(tmp_path / "glow.json"), "--mask", str(tmp_path / "mask.png")], check=True, capture_output=True)
    with Image.open(tmp_path / "out.png") as written:
        np.testing.assert_array_equal(out, np.asarray(written))
    again = tessary.Style.from_json(style.to_json())
    assert again == style and again.to_json() == style.to_json()
    assert json.loads(style.to_json())["effects"][1]["fill-type"] == "gradient"
    np.testing.assert_array_equal(again.apply(image, mask=SOFT_MASK), out)


def doc(*effects, **top):
    return json.dumps({"tessary-style": 1, **top, "effects": list(effects)})


REFUSALS = [
    (lambda d: tessary.Style.from_json(doc({"effect": "stroke", "size": 300})),
     "effects[0].size: 300 is outside 1..250"),
    (lambda d: tessary.Style([("stroke", {"sise": 3})]), "effects[0]: unknown key 'sise'"),
    (lambda d: tessary.Style(["color-fill", ("color-fill", {"blend_mode": "mulitply"})]),
     "effects[1].blend-mode: 'mulitply' is not a blend mode (normal, dissolve,"),
    (lambda d: tessary.Style([("glow", {})]), "effects[0].effect: 'glow' is not an effect (color-fill,"),
    (lambda d: tessary.Style([("stroke", {"color": (300, 0, 0)})]), "effects[0].color: (300, 0, 0) is not a colour"),
    (lambda d: tessary.Style([("stroke", {"size": 2.5})]), "effects[0].size: expected an integer, got 2.5"),
    (lambda d: tessary.Style([("bevel", {"angle": float("nan")})]), "effects[0].angle: nan is not a finite number"),
    (lambda d: tessary.Style(opacity=101), "opacity: 101 is outside 0..100"),
    (lambda d: tessary.Style.from_json('{"tessary-style": 1,\n "effects": [}'), "line 2, column 14: "),
    (lambda d: tessary.Style.from_json('{"effects": []}'), "document: missing the version key 'tessary-style'"),
    (lambda d: tessary.Style.preset("shiny"), "'shiny' is not a preset (embossed-button, "),
    (lambda d: (d / "bad.json").write_text(doc({"effect": "gloss", "distance": 0})) and
     tessary.Style.from_json(d / "bad.json"), "bad.json: effects[0].distance: 0 is outside 1..250"),
    (lambda d: tessary.Style.from_json(doc({"effect": "pattern-fill", "pattern": "none.png"})),
     "effects[0].pattern: cannot read the pattern"),
    (lambda d: tessary.Style.from_json(doc({"effect": "pattern-fill", "pattern": "@pixels"})),
     "effects[0].pattern: '@pixels' stands for pixels given in code"),
]


@pytest.mark.parametrize("make, message", REFUSALS, ids=[m.split(":")[0] or m for _, m in REFUSALS])
def test_refusals_carry_the_place_and_the_librarys_words(tmp_path, make, message):
    with pytest.raises(tessary.BadDocument) as caught:
        make(tmp_path)
    assert isinstance(caught.value, ValueError) and isinstance(caught.value, tessary.Error)
    assert caught.value.status == 6
    assert message in str(caught.value)
    if "bad.json" not in message and "line 2" not in message:
        assert str(caught.value).startswith(message.split(":")[0])


@pytest.mark.parametrize("pad", ["auto", 0, 7])
def test_pad_grows_the_canvas_as_padded_size_says(pad):
    style = tessary.Style([("drop-shadow", {"distance": 6, "size": 4, "angle": 30}), ("stroke", {"size": 3})])
    image = picture()
    height, width = image.shape[:2]
    size = style.padded_size(width, height, pad)
    out = style.apply(image, pad=pad)
    assert out.shape == (size.height, size.width, 4)
    if pad != "auto":
        assert size == (width + 2 * pad, height + 2 * pad, pad, pad)
    # The layer sits at (x, y) of a transparent canvas; with auto, a larger one adds only transparent pixels.
    more = 5 if pad == "auto" else 0
    canvas = np.zeros((size.height + 2 * more, size.width + 2 * more, 4), np.uint8)
    canvas[size.y + more:size.y + more + height, size.x + more:size.x + more + width] = image
    on_canvas = style.apply(canvas, pad=0)
    np.testing.assert_array_equal(on_canvas[more:more + size.height, more:more + size.width], out)
    if pad == "auto":
        assert size.x > 0 and size.width > width + size.x
        assert not on_canvas[:5].any() and not on_canvas[-5:].any()
        assert not on_canvas[:, :5].any() and not on_canvas[:, -5:].any()


def composite(layer, backdrop, x, y, opacity):
    """The backdrop rule of the styles header, in numpy."""
    out = backdrop.astype(np.int64).copy()
    h, w = layer.shape[:2]
    top, left = max(y, 0), max(x, 0)
    bottom, right = min(y + h, backdrop.shape[0]), min(x + w, backdrop.shape[1])
    c = layer[top - y:bottom - y, left - x:right - x].astype(np.int64)
    b = out[top:bottom, left:right]
    o = int(opacity * 2.55 + 0.49999991)
    a, ab = c[..., 3:], b[..., 3:]
    s = (a * o + ((a * o) >> 8) + 1) >> 8
    big = 255 * s + ab * (255 - s)
    safe = np.maximum(big, 1)
    channels = (c[..., :3] * s * 255 + b[..., :3] * ab * (255 - s) + big // 2) // safe
    alpha = (big + (big >> 8) + 1) >> 8
    out[top:bottom, left:right] = np.where(big == 0, 0, np.concatenate([channels, alpha], axis=2))
    return out.astype(np.uint8)


@pytest.mark.parametrize("at", [(0, 0), (-9, 5), (30, 20)])
def test_backdrop_composites_the_padded_layer_with_the_style_opacity(at):
    style = tessary.Style([("stroke", {"size": 3, "color": "#ffffff"}), ("drop-shadow", {"size": 4})], opacity=60)
    image = picture()
    backdrop = np.random.default_rng(2).integers(0, 256, (45, 70, 4), dtype=np.uint8)
    backdrop[:20, :, 3] = 255
    kept = backdrop.copy()
    size = style.padded_size(image.shape[1], image.shape[0])
    expected = composite(style.apply(image), backdrop, at[0] - size.x, at[1] - size.y, 60)
    np.testing.assert_array_equal(style.apply(image, backdrop=backdrop, at=at), expected)
    np.testing.assert_array_equal(backdrop, kept)
    np.testing.assert_array_equal(style.apply(swap(image), backdrop=swap(backdrop), at=at, order="bgra"),
                                  swap(expected))
    through_pillow = style.apply(Image.fromarray(image), backdrop=Image.fromarray(backdrop), at=at)
    assert isinstance(through_pillow, Image.Image) and through_pillow.mode == "RGBA"
    np.testing.assert_array_equal(np.asarray(through_pillow), expected)


def test_pillow_pictures_come_back_as_pillow_pictures():
    style = tessary.Style.preset("sticker")
    image = picture()
    out = style.apply(Image.fromarray(image), mask=Image.fromarray(SOFT_MASK))
    assert isinstance(out, Image.Image)
    np.testing.assert_array_equal(np.asarray(out), style.apply(image, mask=SOFT_MASK))


def test_many_threads_may_apply_one_style():
    style = tessary.Style.preset("gold")
    images = [picture(61, 83, seed=k) for k in range(16)]
    alone = [style.apply(image) for image in images]
    with ThreadPoolExecutor(8) as pool:
        together = list(pool.map(style.apply, images))
    for a, b in zip(alone, together):
        np.testing.assert_array_equal(a, b)


@pytest.mark.parametrize("style", [
    tessary.Style.preset("gold"),
    tessary.Style([("pattern-fill", {"pattern": picture(7, 5, seed=3), "scale": 150}),
                   ("stroke", {"size": 4, "position": "center", "fill-type": "gradient", "gradient": "red-green"}),
                   ("drop-shadow", {"distance": 6, "size": 5})], fill_opacity=70),
], ids=["preset", "pattern, gradient stroke, shadow"])
def test_every_thread_count_gives_the_same_bytes(style):
    image = picture(301, 203, seed=9)
    text, digest = style.to_json(), style.digest
    one = style.apply(image, threads=1)
    for threads in (None, 0, 2, 3, 8, 300):
        np.testing.assert_array_equal(style.apply(image, threads=threads), one, err_msg=f"threads={threads}")
    # Threads are how to draw, not what: the style's text and digest stay as they were.
    assert (style.to_json(), style.digest) == (text, digest)
    back = picture(340, 240, seed=4)
    np.testing.assert_array_equal(style.apply(image, backdrop=back, at=(5, 7), threads=4),
                                  style.apply(image, backdrop=back, at=(5, 7), threads=1))


@pytest.mark.parametrize("call, exception", [
    (lambda s: s.apply(picture().tolist()), TypeError),
    (lambda s: s.apply(picture(), threads=-1), ValueError),
    (lambda s: s.apply(picture(), threads=2.0), TypeError),
    (lambda s: s.apply(picture(), threads=True), TypeError),
    (lambda s: s.apply(picture()[..., :3]), ValueError),
    (lambda s: s.apply(picture(), mask=SOFT_MASK[1:]), ValueError),
    (lambda s: s.apply(picture(), at=(1, 2)), ValueError),
    (lambda s: s.apply(picture(), pad=-2), ValueError),
    (lambda s: s.apply(picture(), pad="wide"), TypeError),
    (lambda s: s.apply(picture(), order="argb"), ValueError),
    (lambda s: s.padded_size(2**30, 2**30, 2**30), tessary.InvalidParameter),
    (lambda s: tessary.Style("stroke"), TypeError),
])
def test_wrong_arguments_are_refused(call, exception):
    with pytest.raises(exception):
        call(tessary.Style(["stroke"]))


def run_with(tmp_path, environment, code):
    env = {k: v for k, v in os.environ.items() if not k.startswith("TESSARY_") and k != "LD_LIBRARY_PATH"}
    env.update(environment, PYTHONPATH=PACKAGE_ROOT)
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True, text=True, cwd=tmp_path)


def test_the_styles_library_is_found_beside_the_library_or_where_the_environment_says(tmp_path):
    core = os.path.realpath(os.environ["TESSARY_LIBRARY"])
    styles = os.path.join(os.path.dirname(os.environ["TESSARY_LIBRARY"]), "libtessary-style.so.0")
    beside = tmp_path / "beside"
    beside.mkdir()
    shutil.copy(core, beside / "libtessary.so.0")
    shutil.copy(styles, beside / "libtessary-style.so.0")
    report = "import tessary; print(tessary.style_library_path()); print(len(tessary.presets()))"
    done = run_with(tmp_path, {"TESSARY_LIBRARY": str(beside / "libtessary.so.0")}, report)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [str(beside / "libtessary-style.so.0"), str(len(tessary.presets()))]

    done = run_with(tmp_path, {"TESSARY_LIBRARY": core, "TESSARY_STYLE_LIBRARY": str(beside / "libtessary-style.so.0")},
                    report)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split()[0] == str(beside / "libtessary-style.so.0")

    for wrong, why in ((core, "missing VXS_ParseStyle"), (str(tmp_path / "none.so"), "No such file")):
        done = run_with(tmp_path, {"TESSARY_LIBRARY": core, "TESSARY_STYLE_LIBRARY": wrong}, report)
        assert done.returncode == 1
        assert "cannot use the styles library libtessary-style.so.0" in done.stderr and why in done.stderr
