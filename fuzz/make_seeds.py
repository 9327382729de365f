#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus: for the entry points a few calls of
each function (the first byte picks it), for the tool small PNG files of every
kind it reads, a broken one and one whose header claims a huge picture, one
with metadata, and (with Pillow) small JPEG, WebP and TIFF files of the kinds
the tool reads."""
import os
import random
import struct
import zlib

here = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    path = os.path.join(here, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, color, rows, extra=b"", interlace=0):
    header = struct.pack(">IIBBBBB", width, height, depth, color, 0, 0, interlace)
    raw = b"".join(b"\0" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(raw)) +
            chunk(b"IEND", b""))


rng = random.Random(20261224)
for entry in range(10):
    for k in range(3):
        body = bytes([entry, 8 + 9 * k, 5 + 7 * k, 0]) + bytes(rng.randrange(224) for _ in range(60))
        write("entry_points", "entry%d-%d" % (entry, k), body)

w, h = 12, 9
noise = lambda n: bytes(rng.randrange(256) for _ in range(n))
write("tool", "rgba8.png", png(w, h, 8, 6, [noise(4 * w) for _ in range(h)]))
write("tool", "rgb8.png", png(w, h, 8, 2, [noise(3 * w) for _ in range(h)]))
write("tool", "grey8.png", png(w, h, 8, 0, [noise(w) for _ in range(h)]))
write("tool", "grey-alpha16.png", png(w, h, 16, 4, [noise(4 * w) for _ in range(h)]))
write("tool", "grey2.png", png(w, h, 2, 0, [noise((2 * w + 7) // 8) for _ in range(h)]))
palette = chunk(b"PLTE", noise(3 * 4)) + chunk(b"tRNS", b"\x00\x80")
write("tool", "palette-trns.png", png(w, h, 8, 3, [bytes(rng.randrange(4) for _ in range(w)) for _ in range(h)],
                                      palette))
write("tool", "rgba-interlaced.png", png(w, h, 8, 6, [noise(4 * w) for _ in range(h)], interlace=1))
good = png(w, h, 8, 6, [noise(4 * w) for _ in range(h)])
write("tool", "truncated.png", good[: len(good) // 2])
header = struct.pack(">IIBBBBB", 23170, 23170, 8, 6, 0, 0, 0)
write("tool", "lying-header.png", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"") +
      chunk(b"IEND", b""))
png_text = chunk(b"tEXt", b"Title\0seed") + chunk(b"pHYs", struct.pack(">IIB", 2835, 2835, 1))
write("tool", "metadata.png", png(w, h, 8, 6, [noise(4 * w) for _ in range(h)], png_text))

try:
    import io
    from PIL import Image
except ImportError:
    Image = None
if Image is not None:
    picture = Image.frombytes("RGBA", (w, h), noise(4 * w * h))

    def saved(image, **options):
        buffer = io.BytesIO()
        image.save(buffer, **options)
        return buffer.getvalue()

    write("tool", "baseline.jpg", saved(picture.convert("RGB"), format="JPEG", quality=80))
    write("tool", "progressive.jpg", saved(picture.convert("RGB"), format="JPEG", progressive=True, dpi=(150, 150)))
    write("tool", "grey.jpg", saved(picture.convert("L"), format="JPEG"))
    write("tool", "cmyk.jpg", saved(picture.convert("CMYK"), format="JPEG"))
    write("tool", "lossless.webp", saved(picture, format="WEBP", lossless=True))
    write("tool", "lossy.webp", saved(picture, format="WEBP", quality=60))
    write("tool", "rgba-deflate.tif", saved(picture, format="TIFF", compression="tiff_adobe_deflate"))
    write("tool", "rgb-lzw.tif", saved(picture.convert("RGB"), format="TIFF", compression="tiff_lzw"))
    write("tool", "palette.tif", saved(picture.convert("P"), format="TIFF"))
    write("tool", "grey16.tif", saved(picture.convert("L").convert("I;16"), format="TIFF"))
