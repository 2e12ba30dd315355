#!/usr/bin/env python3
"""Draws the marker texture of the instanced batches: the ten station-type
pictures, white on transparent ground, side by side in one strip, in the
order of the game's shape kind table (kinds 1, 4, 2, 8, 16, 32, 64, 128,
512, 256), one 64 x 64 frame each.

    python3 Tools/AtlasBuilder/DrawMarkers.py Assets/Game/Textures/InstancedMarkers.png

The outlines are the station symbols (circle, square, triangle, cross,
diamond, leaf, gem, pentagon, drop, star) at size 40 in a frame's centre;
the edges are anti-aliased in alpha as DrawSprites.py draws its sprites.
Same script, same bytes."""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from DrawSprites import polygon, png, render  # noqa: E402

FRAME = 64
SIZE = 40.0


def scaled(points, s=SIZE):
    return [(x * s, y * s) for x, y in points]


def circle():
    n = 32
    return [(0.55 * math.sin(2 * math.pi * i / n), 0.55 * math.cos(2 * math.pi * i / n)) for i in range(n)]


def cross():
    h = 1.133
    corners = [(-0.21, 0.5), (0.21, 0.5), (0.21, 0.21), (0.5, 0.21), (0.5, -0.21), (0.21, -0.21), (0.21, -0.5),
               (-0.21, -0.5), (-0.21, -0.21), (-0.5, -0.21), (-0.5, 0.21), (-0.21, 0.21)]
    return [(x * h, y * h) for x, y in corners]


def leaf():
    half = [(-0.5, -0.5), (-0.545, -0.28), (-0.52, -0.07), (-0.435, 0.13), (-0.305, 0.3), (-0.135, 0.43),
            (0.06, 0.515), (0.275, 0.54)]
    return half + [(-x, -y) for x, y in half]


STAR = [(-0.204582, 0.296432), (0.006005, 0.762774), (0.222491, 0.291755), (0.738679, 0.234578),
        (0.364104, -0.091878), (0.46034, -0.632587), (0.008449, -0.357198), (-0.448329, -0.631366),
        (-0.346701, -0.095543), (-0.719547, 0.232851)]

DROP = [(-0.56554, -0.034196), (0, 0.627326), (0.580848, -0.03506), (0.542502, -0.140825), (0.490697, -0.232469),
        (0.427364, -0.309994), (0.354438, -0.373403), (0.273849, -0.4227), (0.187532, -0.457885),
        (0.097419, -0.478962), (0.005442, -0.485933), (-0.086466, -0.4788), (-0.176372, -0.457567),
        (-0.262344, -0.422236), (-0.342448, -0.372809), (-0.414753, -0.309289), (-0.477325, -0.231679),
        (-0.528231, -0.13998)]

# In the kind table's order.
OUTLINES = [
    circle(),                                                               # 1
    [(-0.5, -0.5), (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5)],                   # 4
    [(0, 0.67), (0.685, -0.5), (-0.685, -0.5)],                             # 2
    cross(),                                                                # 8
    [(-0.635, 0), (0, 0.635), (0.635, 0), (0, -0.635)],                     # 16
    leaf(),                                                                 # 32
    [(-0.68, 0.25), (-0.38, 0.48), (0.38, 0.48), (0.68, 0.25), (0, -0.48)],  # 64
    [(0, 0.6), (0.56, 0.2), (0.37, -0.5), (-0.37, -0.5), (-0.56, 0.2)],     # 128
    DROP,                                                                   # 512
    STAR,                                                                   # 256
]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: DrawMarkers.py <output png>")
    frames = [render(FRAME, FRAME, polygon(scaled(outline))) for outline in OUTLINES]
    rows = [sum((frame[y] for frame in frames), []) for y in range(FRAME)]
    with open(sys.argv[1], "wb") as out:
        out.write(png(FRAME * len(frames), FRAME, rows))


if __name__ == "__main__":
    main()
