#!/usr/bin/env python3
"""Draws the paper grain of the menus' backdrop: a tileable 128 x 128 RGBA
texture of soft specks, dark and light, mostly transparent, that the
backdrop lays over the blurred map and the screen overlay over light map
themes.

    python3 Tools/TextureTool/DrawGrain.py Assets/Game/Textures/BackdropGrain.png

Each pixel's speck comes from a fixed hash of its index, blurred
once over its wrapped neighbours so that the grain is soft and tiles
without a seam; the alpha stays at most MAX_ALPHA. Same script, same
bytes."""

import struct
import sys
import zlib

SIZE = 128
MAX_ALPHA = 40
DARK = (58, 52, 56)
LIGHT = (250, 248, 244)


def speck(index):
    # A 32-bit integer hash of the pixel's index: neighbours share no pattern.
    h = (index * 0x9E3779B1 + 20170904) & 0xFFFFFFFF
    h ^= h >> 16
    h = (h * 0x85EBCA6B) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * 0xC2B2AE35) & 0xFFFFFFFF
    h ^= h >> 16
    return (h & 0xFF) / 255.0 * 2.0 - 1.0


def specks():
    return [speck(i) for i in range(SIZE * SIZE)]


def soften(values):
    out = []
    for y in range(SIZE):
        for x in range(SIZE):
            total = 0.0
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    weight = 4 if dx == 0 and dy == 0 else (2 if dx == 0 or dy == 0 else 1)
                    total += weight * values[((y + dy) % SIZE) * SIZE + (x + dx) % SIZE]
            out.append(total / 16.0)
    return out


def png(pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    rows = b"".join(b"\0" + bytes(pixels[y * SIZE * 4:(y + 1) * SIZE * 4]) for y in range(SIZE))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) +
            chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: DrawGrain.py OUTPUT.png")
    pixels = []
    for value in soften(specks()):
        colour = DARK if value < 0 else LIGHT
        alpha = min(MAX_ALPHA, int(round(abs(value) * 2.0 * MAX_ALPHA)))
        pixels.extend(colour + (alpha,))
    with open(sys.argv[1], "wb") as out:
        out.write(png(pixels))


if __name__ == "__main__":
    main()
