#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpus: for the entry points a few calls of
each function (the first byte picks it), for the tool small PNG files of every
kind it reads, a broken one and one whose header claims a huge picture."""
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
