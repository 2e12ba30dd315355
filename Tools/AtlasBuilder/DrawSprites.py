#!/usr/bin/env python3
"""Draws the game's first sprites: white shapes on transparent ground, at the
second resolution level (the atlas tool halves them for the first).

    python3 Tools/AtlasBuilder/DrawSprites.py Assets/Game/Atlases/Sprites

Each shape is a point-in-shape test sampled 4 x 4 times per pixel, so edges
are anti-aliased in alpha; colour is white throughout, tinted when drawn.
The canvas leaves a transparent margin around each shape, which the atlas
tool trims away. Same script, same bytes (no time stamps in the PNGs)."""

import math
import os
import struct
import sys
import zlib

SAMPLES = 4


def png(width, height, alpha_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for row in alpha_rows:
        raw.append(0)
        for a in row:
            raw += bytes((255, 255, 255, a))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def render(width, height, inside):
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES
                    py = y + (sy + 0.5) / SAMPLES
                    hits += inside(px - width / 2, height / 2 - py)  # centred, y up
            row.append(round(255 * hits / (SAMPLES * SAMPLES)))
        rows.append(row)
    return rows


def polygon(points):
    def inside(x, y):
        result = False
        for i in range(len(points)):
            (x1, y1), (x2, y2) = points[i], points[i - 1]
            if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                result = not result
        return result
    return inside


def regular(count, radius, start=90.0):
    return [(radius * math.cos(math.radians(start + 360.0 * i / count)),
             radius * math.sin(math.radians(start + 360.0 * i / count))) for i in range(count)]


def star(points, outer, inner):
    corners = []
    for i in range(2 * points):
        r = outer if i % 2 == 0 else inner
        a = math.radians(90.0 + 180.0 * i / points)
        corners.append((r * math.cos(a), r * math.sin(a)))
    return corners


def rounded_square(half, radius):
    def inside(x, y):
        dx = max(abs(x) - (half - radius), 0.0)
        dy = max(abs(y) - (half - radius), 0.0)
        return abs(x) <= half and abs(y) <= half and dx * dx + dy * dy <= radius * radius
    return inside


def pin(x, y):
    # A disc on top of a point: the head's centre 10 above the middle, the
    # tip 30 below it; a round hole in the head.
    cx, cy, r = 0.0, 10.0, 18.0
    d2 = (x - cx) ** 2 + (y - cy) ** 2
    if d2 <= 7.0 ** 2:
        return False
    if d2 <= r * r:
        return True
    # The two tangents from the tip (0, -30) to the head's circle.
    tip = -30.0
    if y < tip or y > cy:
        return False
    distance = cy - tip
    half_angle = math.asin(r / distance)
    return abs(x) <= (y - tip) * math.tan(half_angle)


def arrow(direction):
    shaft, head_width, head_length, length = 7.0, 17.0, 16.0, 26.0
    right = [(-length, -shaft), (length - head_length, -shaft), (length - head_length, -head_width),
             (length, 0.0), (length - head_length, head_width), (length - head_length, shaft), (-length, shaft)]
    turn = {"right": 0, "up": 90, "left": 180, "down": 270}[direction]
    c, s = math.cos(math.radians(turn)), math.sin(math.radians(turn))
    return polygon([(x * c - y * s, x * s + y * c) for x, y in right])


def title():
    """The game's title mark: a line with rounded ends through four station
    rings, and a branch leaving the third station at 45 degrees."""
    line_y, half, ring_outer, ring_inner = 8.0, 11.0, 30.0, 19.0
    stations = [(-190.0, line_y), (-70.0, line_y), (50.0, line_y), (190.0, line_y)]
    branch_from, branch_to = (50.0, line_y), (120.0, line_y - 70.0)

    def near_segment(x, y, a, b, radius):
        ax, ay = a
        bx, by = b
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx - x, ay + t * dy - y
        return px * px + py * py <= radius * radius

    def inside(x, y):
        for sx, sy in stations:
            d = (x - sx) ** 2 + (y - sy) ** 2
            if d <= ring_inner ** 2:
                return False
            if d <= ring_outer ** 2:
                return True
        return (near_segment(x, y, (-236.0, line_y), (236.0, line_y), half) or
                near_segment(x, y, branch_from, branch_to, half))

    return inside


SPRITES = {
    "arrow-down.png": (64, 64, arrow("down")),
    "arrow-left.png": (64, 64, arrow("left")),
    "arrow-right.png": (64, 64, arrow("right")),
    "arrow-up.png": (64, 64, arrow("up")),
    "marker-circle.png": (64, 64, lambda x, y: x * x + y * y <= 26.0 ** 2),
    "marker-ring.png": (64, 64, lambda x, y: 18.0 ** 2 <= x * x + y * y <= 26.0 ** 2),
    "marker-dot.png": (24, 24, lambda x, y: x * x + y * y <= 8.0 ** 2),
    "pin.png": (48, 72, pin),
    "shape-cross.png": (64, 64, lambda x, y: (abs(x) <= 8 and abs(y) <= 24) or (abs(y) <= 8 and abs(x) <= 24)),
    "shape-diamond.png": (64, 64, polygon(regular(4, 26.0))),
    "shape-pentagon.png": (64, 64, polygon(regular(5, 26.0))),
    "shape-square.png": (64, 64, rounded_square(22.0, 5.0)),
    "shape-star.png": (64, 64, polygon(star(5, 28.0, 12.0))),
    "shape-triangle.png": (64, 64, polygon(regular(3, 28.0))),
    "title.png": (512, 160, title()),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: DrawSprites.py <output folder>")
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, (width, height, inside) in sorted(SPRITES.items()):
        with open(os.path.join(sys.argv[1], name), "wb") as out:
            out.write(png(width, height, render(width, height, inside)))


if __name__ == "__main__":
    main()
