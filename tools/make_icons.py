#!/usr/bin/env python3
"""Draws the application's icon and writes every icon file the manifest names.

The mark is a white "V" on a violet rounded tile over a dark backdrop. Every image is drawn at
its own size (4x4 supersampling for smooth edges) and is fully opaque, so the 32 by 32 image
can serve unchanged as the window icon. Only the standard library is used, and the output is
byte-for-byte reproducible.

Usage: tools/make_icons.py [output folder]   (default: the repository's icons/ folder)
"""

import math
import os
import struct
import sys
import zlib

BACKDROP = (24, 20, 48)
TILE_TOP = (124, 58, 237)
TILE_BOTTOM = (67, 56, 202)
MARK = (255, 255, 255)

TILE_INSET = 0.06
TILE_RADIUS = 0.2
MARK_HALF_WIDTH = 0.085
MARK_STROKES = (((0.29, 0.29), (0.5, 0.73)), ((0.71, 0.29), (0.5, 0.73)))
SUBSAMPLES = 4


def inside_rounded_tile(x, y):
    low, high = TILE_INSET, 1.0 - TILE_INSET
    if not (low <= x <= high and low <= y <= high):
        return False
    cx = min(max(x, low + TILE_RADIUS), high - TILE_RADIUS)
    cy = min(max(y, low + TILE_RADIUS), high - TILE_RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= TILE_RADIUS ** 2


def distance_to_segment(x, y, start, end):
    (ax, ay), (bx, by) = start, end
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def colour_at(x, y):
    """The colour of the artwork at a point of the unit square."""
    if any(distance_to_segment(x, y, a, b) <= MARK_HALF_WIDTH for a, b in MARK_STROKES):
        return MARK
    if inside_rounded_tile(x, y):
        return tuple(top + (bottom - top) * y for top, bottom in zip(TILE_TOP, TILE_BOTTOM))
    return BACKDROP


def render(size):
    """Returns size*size RGBA pixels, rows top to bottom."""
    pixels = bytearray()
    step = 1.0 / (size * SUBSAMPLES)
    for row in range(size):
        for column in range(size):
            total = [0.0, 0.0, 0.0]
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    x = (column * SUBSAMPLES + sx + 0.5) * step
                    y = (row * SUBSAMPLES + sy + 0.5) * step
                    for channel, value in enumerate(colour_at(x, y)):
                        total[channel] += value
            count = SUBSAMPLES * SUBSAMPLES
            pixels.extend(int(round(value / count)) for value in total)
            pixels.append(255)
    return bytes(pixels)


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def encode_png(size, rgba):
    stride = size * 4
    raw = b"".join(b"\x00" + rgba[row * stride:(row + 1) * stride] for row in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA, no interlace
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def encode_ico(images):
    """images: (size, png bytes) in directory order; every entry is 32 bits per pixel."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    directory, data = b"", b""
    for size, png in images:
        dimension = 0 if size >= 256 else size  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", dimension, dimension, 0, 0, 1, 32, len(png),
                                 offset + len(data))
        data += png
    return header + directory + data


def encode_icns(entries):
    """entries: (four-letter type, png bytes)."""
    body = b"".join(kind + struct.pack(">I", len(png) + 8) + png for kind, png in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "icons")
    os.makedirs(output, exist_ok=True)

    pngs = {}
    rgba32 = None
    for size in (16, 24, 32, 48, 64, 128, 256):
        rgba = render(size)
        if size == 32:
            rgba32 = rgba
        pngs[size] = encode_png(size, rgba)

    files = {
        "32x32.png": pngs[32],
        "128x128.png": pngs[128],
        "128x128@2x.png": pngs[256],
        "32x32.rgba": rgba32,
        "icon.ico": encode_ico([(size, pngs[size]) for size in (32, 16, 24, 48, 64, 256)]),
        "icon.icns": encode_icns([
            (b"icp4", pngs[16]), (b"icp5", pngs[32]), (b"icp6", pngs[64]),
            (b"ic07", pngs[128]), (b"ic08", pngs[256]),
            (b"ic11", pngs[32]), (b"ic12", pngs[64]), (b"ic13", pngs[256]),
        ]),
    }
    for name, content in files.items():
        with open(os.path.join(output, name), "wb") as stream:
            stream.write(content)


if __name__ == "__main__":
    main()
