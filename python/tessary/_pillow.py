"""Pillow helpers: pictures in and out, converted as the command-line tool reads PNG files."""

import numpy as np

from ._effects import FUNCTIONS, alpha_channel, find_effect

_SIXTEEN_BIT = ("I;16", "I;16L", "I;16B", "I;16N", "I")


def _scale_16(levels):
    """16-bit levels to 8 bits with the rounding of libpng's scale_16."""
    v = levels.astype(np.int64).clip(0, 65535)
    high, low = v >> 8, v & 255
    return (high + (((low - high + 128) * 65535) >> 24)).astype(np.uint8)


def to_rgba(image):
    """(H x W x 4 uint8 RGBA array, whether the picture had alpha), as the tool reads a picture:
    palette and grey expanded, transparency turned into alpha, 16 bits scaled to 8, missing alpha 255."""
    has_alpha = image.mode in ("RGBA", "LA", "PA", "RGBa", "La") or "transparency" in image.info
    if image.mode in _SIXTEEN_BIT:
        grey = _scale_16(np.asarray(image))
        alpha = np.full_like(grey, 255)
        if "transparency" in image.info:
            alpha[np.asarray(image).astype(np.int64) == image.info["transparency"]] = 0
        return np.ascontiguousarray(np.dstack((grey, grey, grey, alpha))), has_alpha
    if image.mode != "RGBA":
        image = image.convert("RGBA")
    return np.array(image, dtype=np.uint8), has_alpha


def mask_of(image):
    """The shape a mask picture gives, as the tool takes --mask: its alpha if it has one, else its grey
    level (for colour, the rounded mean of the three channels)."""
    rgba, has_alpha = to_rgba(image)
    if has_alpha:
        return np.ascontiguousarray(rgba[..., 3])
    channels = rgba[..., :3].astype(np.uint16)
    return ((channels.sum(axis=2) + 1) // 3).astype(np.uint8)


def _array_pixels(image):
    """An RGBA copy of an array picture, as the tool reads a file: H x W x 4 RGBA as it is, H x W x 3 RGB
    and H x W grey opaque."""
    if not isinstance(image, np.ndarray) or image.dtype != np.uint8:
        raise TypeError("image expects a Pillow image or a uint8 array (H x W x 4 RGBA, H x W x 3 RGB or "
                        f"H x W grey), got {type(image).__name__}"
                        + (f" of {image.dtype}" if isinstance(image, np.ndarray) else ""))
    if image.ndim == 2:
        image = image[..., None]
    if image.ndim != 3 or image.shape[2] not in (1, 3, 4):
        raise ValueError(f"image expects shape H x W x 4, H x W x 3 or H x W, got {image.shape}")
    rgba = np.empty(image.shape[:2] + (4,), np.uint8)
    if image.shape[2] == 4:
        rgba[...] = image
    else:
        rgba[..., :3] = image[..., :3] if image.shape[2] == 3 else image
        rgba[..., 3] = 255
    return rgba


def apply(image, effect, *, mask=None, **settings):
    """Runs an effect of the tool ('drop-shadow', ...) on a picture and returns the result.

    image is a Pillow image (the result is a new RGBA image) or a uint8 array: H x W x 4 RGBA, H x W x 3
    RGB or H x W grey, the last two opaque (the result is a new H x W x 4 RGBA array). Settings are the
    effect's keywords ('blend_mode' or 'blend-mode'); mask is an optional Pillow image, or H x W uint8 or
    bool array, of the same size; pattern may be a Pillow image.
    """
    found = find_effect(effect)
    as_array = isinstance(image, np.ndarray)
    pixels = _array_pixels(image) if as_array else to_rgba(image)[0]
    if mask is not None and not isinstance(mask, np.ndarray):
        mask = mask_of(mask)
    settings = {key.replace("-", "_"): value for key, value in settings.items()}
    if found == "alpha-channel":
        if settings:
            raise TypeError(f"alpha-channel takes no settings, got {', '.join(settings)}")
        # The shape the effects take, as the tool shows it: the mask when given.
        levels = alpha_channel(pixels) if mask is None else _shape(mask, pixels.shape[:2])
        result = np.dstack((levels, levels, levels, np.full_like(levels, 255)))
    else:
        result = FUNCTIONS[found.name](pixels, mask=mask, out=pixels, **settings)
    if as_array:
        return result
    from PIL import Image
    return Image.fromarray(result, "RGBA")


def _shape(mask, size):
    from ._effects import _check_mask
    return _check_mask(mask, *size)
