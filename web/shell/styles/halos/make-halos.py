#!/usr/bin/env python3
"""Draws the status halos as animated PNGs: a ring around a 6 px dot that grows from 0 to 4 px and
fades from half opacity to none over 2 s, ease-in-out, looping. The engine plays an animated image on
its own timer and repaints only the image, where a CSS animation drove a page update for every frame.

Every frame costs the window a repaint, so the loop has few of them (FRAMES), placed where the ring has
grown by the same step each time rather than at equal times: the ease-in-out curve changes slowly at
both ends and quickly in the middle, so even steps in time would spend frames on changes nobody sees.

  python3 make-halos.py     writes halo-green.png and halo-amber.png beside this script
"""
import math
import os
import struct
import zlib

DOT = 6.0        # the dot's diameter, px
GROWTH = 4.0     # the halo's final width, px
SIZE = 14        # the image: the dot and the widest halo, px
PERIOD_MS = 2000
FRAMES = 8       # per loop
SAMPLES = 4      # per pixel side, for smooth edges
COLOURS = {"green": (0x00, 0xFF, 0x41), "amber": (0xFF, 0xB8, 0x00)}


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def ease(t):
    return t * t * (3 - 2 * t)


def time_of(eased):
    """The time (0 to 1) at which the ease-in-out curve reaches `eased`."""
    return 0.5 - math.sin(math.asin(1 - 2 * eased) / 3)


def frame_pixels(rgb, eased):
    outer = DOT / 2 + GROWTH * eased
    alpha = 0.5 * (1 - eased)
    centre = SIZE / 2
    rows = []
    for y in range(SIZE):
        row = bytearray([0])  # filter: none
        for x in range(SIZE):
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    dx = x + (sx + 0.5) / SAMPLES - centre
                    dy = y + (sy + 0.5) / SAMPLES - centre
                    r = (dx * dx + dy * dy) ** 0.5
                    if DOT / 2 <= r < outer:
                        covered += 1
            a = round(255 * alpha * covered / (SAMPLES * SAMPLES))
            row += bytes(rgb) + bytes([a])
        rows.append(bytes(row))
    return zlib.compress(b"".join(rows), 9)


def frames(count, even_times=False):
    """(eased progress, delay in ms) of each frame: even steps of growth, or of time if even_times."""
    if even_times:
        starts = [i / count for i in range(count)]
    else:
        starts = [time_of(i / count) for i in range(count)]
    ends_ms = [round(PERIOD_MS * t) for t in starts[1:]] + [PERIOD_MS]
    starts_ms = [round(PERIOD_MS * t) for t in starts]
    return [(ease(t), end - start) for t, start, end in zip(starts, starts_ms, ends_ms)]


def apng(rgb, count=FRAMES, even_times=False):
    plan = frames(count, even_times)
    out = [b"\x89PNG\r\n\x1a\n", chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)),
           chunk(b"acTL", struct.pack(">II", len(plan), 0))]
    sequence = 0
    for i, (eased, delay_ms) in enumerate(plan):
        # fcTL: sequence, size, offset, delay in ms, dispose to background, no blending
        out.append(chunk(b"fcTL", struct.pack(">IIIIIHHBB", sequence, SIZE, SIZE, 0, 0, delay_ms, 1000, 1, 0)))
        sequence += 1
        data = frame_pixels(rgb, eased)
        if i == 0:
            out.append(chunk(b"IDAT", data))
        else:
            out.append(chunk(b"fdAT", struct.pack(">I", sequence) + data))
            sequence += 1
    out.append(chunk(b"IEND", b""))
    return b"".join(out)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, rgb in COLOURS.items():
        with open(os.path.join(here, f"halo-{name}.png"), "wb") as f:
            f.write(apng(rgb))
