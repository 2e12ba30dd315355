#!/usr/bin/env python3
"""Draws the engine's splash logo: a cube seen from a corner, its three faces
white at three levels of alpha with a thin transparent seam between them, on
transparent ground. The splash tints it (dark or light, by the logo style).

    python3 Tools/DataBuilder/DrawEngineLogo.py Assets/Splash/OmbraSplash-cube.png

Each face is a point-in-polygon test sampled 4 x 4 times per pixel, so edges
are anti-aliased in alpha. Same script, same bytes (no time stamps)."""

import math
import struct
import sys
import zlib

SIZE = 128
SAMPLES = 4
RADIUS = 58.0  # of the cube's outline (a regular hexagon)
SEAM = 2.5     # faces are pulled this far towards their centres
FACE_ALPHA = {"top": 1.0, "left": 0.72, "right": 0.48}


def png(width, height, rgba_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in rgba_rows:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def inside(points, x, y):
    result = False
    for i in range(len(points)):
        (x1, y1), (x2, y2) = points[i], points[i - 1]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            result = not result
    return result


def shrink(points, by):
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)
    out = []
    for x, y in points:
        dx, dy = x - cx, y - cy
        length = math.hypot(dx, dy)
        scale = max(length - by, 0.0) / length if length > 0 else 0.0
        out.append((cx + dx * scale, cy + dy * scale))
    return out


def faces():
    # Hexagon corners from the top, clockwise; y up.
    corner = [(RADIUS * math.cos(math.radians(90 - 60 * k)), RADIUS * math.sin(math.radians(90 - 60 * k)))
              for k in range(6)]
    centre = (0.0, 0.0)
    top, upper_right, lower_right, bottom, lower_left, upper_left = corner
    return {
        "top": shrink([top, upper_right, centre, upper_left], SEAM),
        "right": shrink([upper_right, lower_right, bottom, centre], SEAM),
        "left": shrink([upper_left, centre, bottom, lower_left], SEAM),
    }


def render():
    shapes = faces()
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            coverage = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES - SIZE / 2
                    py = SIZE / 2 - (y + (sy + 0.5) / SAMPLES)  # centred, y up
                    for name, polygon in shapes.items():
                        if inside(polygon, px, py):
                            coverage += FACE_ALPHA[name]
                            break
            row.append((255, 255, 255, round(255 * coverage / (SAMPLES * SAMPLES))))
        rows.append(row)
    return rows


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    with open(sys.argv[1], "wb") as out:
        out.write(png(SIZE, SIZE, render()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
