#!/usr/bin/env python3
"""Draws the built-in skin's core images (plain shapes of our own) as PNG.

Run from the repository root: python3 scripts/make_theme_images.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join("res", "Themes", "Classic", "Images", "core")


def png(path, width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x + 0.5, y + 0.5))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    data += chunk(b"IEND", b"")
    with open(os.path.join(OUT, path), "wb") as f:
        f.write(data)


CLEAR = (0, 0, 0, 0)


def box(fill, border, w, h, inner=None):
    def pixel(x, y):
        if x < 1 or y < 1 or x > w - 1 or y > h - 1:
            return border
        if inner and inner(x, y):
            return inner(x, y)
        return fill
    return pixel


def near_line(x, y, x0, y0, x1, y1, width):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / float(dx * dx + dy * dy)))
    px, py = x0 + t * dx, y0 + t * dy
    return math.hypot(x - px, y - py) <= width


def circle(radius, cx, cy, fill, border, dot=None):
    def pixel(x, y):
        d = math.hypot(x - cx, y - cy)
        if dot and d <= dot[0]:
            return dot[1]
        if d <= radius - 1.5:
            return fill
        if d <= radius:
            return border
        return CLEAR
    return pixel


def main():
    os.makedirs(OUT, exist_ok=True)
    grey, line = (230, 230, 230, 255), (170, 170, 170, 255)
    # Placeholders: a picture frame, three dots while loading, a cross when failed.
    png("pic_none.png", 40, 40, box(grey, line, 40, 40,
        lambda x, y: (150, 150, 150, 255) if 10 <= x <= 30 and 12 <= y <= 28 and (x < 12 or x > 28 or y < 14 or y > 26) else None))
    png("pic_loading.png", 40, 40, box(grey, line, 40, 40,
        lambda x, y: (120, 120, 120, 255) if any(math.hypot(x - cx, y - 20) <= 3 for cx in (11, 20, 29)) else None))
    png("pic_fail.png", 40, 40, box(grey, line, 40, 40,
        lambda x, y: (200, 60, 60, 255) if near_line(x, y, 12, 12, 28, 28, 1.6) or near_line(x, y, 28, 12, 12, 28, 1.6) else None))
    # Form controls.
    white, edge, blue = (255, 255, 255, 255), (154, 154, 154, 255), (0, 98, 195, 255)
    png("radio_normal.png", 24, 24, circle(11.5, 12, 12, white, edge))
    png("radio_selected.png", 24, 24, circle(11.5, 12, 12, white, edge, dot=(5, blue)))
    png("check_normal.png", 24, 24, box(white, edge, 24, 24))
    png("check_selected.png", 24, 24, box(white, edge, 24, 24,
        lambda x, y: blue if near_line(x, y, 5, 12, 10, 18, 1.8) or near_line(x, y, 10, 18, 19, 6, 1.8) else None))
    # Navigation page artwork.
    png("fixed_quick_access.png", 16, 16, circle(7.5, 8, 8, (255, 140, 0, 255), (200, 100, 0, 255)))
    png("mynave_item_icon_default.png", 57, 57, box((90, 140, 210, 255), (60, 100, 170, 255), 57, 57))
    png("mynavi_item_default.png", 160, 100, box((245, 245, 245, 255), (200, 200, 200, 255), 160, 100))
    png("mynavi_item_bg.png", 160, 100, box((255, 255, 255, 255), (210, 210, 210, 255), 160, 100))
    png("mynavi_item_selection.png", 160, 100, box((116, 132, 255, 60), (116, 132, 255, 255), 160, 100))
    png("mynavi_title_bg.png", 160, 24, box((235, 238, 245, 255), (200, 205, 215, 255), 160, 24))
    # Free copy: the two selection handles (a bar with a knob), the lens and the locator.
    bar = (8, 101, 255, 255)
    png("freecopy_border_left.png", 14, 32, lambda x, y: bar if math.hypot(x - 7, y - 6) <= 6 or (6 <= x <= 8 and y >= 6) else CLEAR)
    png("freecopy_border_right.png", 14, 32, lambda x, y: bar if math.hypot(x - 7, y - 26) <= 6 or (6 <= x <= 8 and y <= 26) else CLEAR)
    png("magnifier.png", 120, 120, lambda x, y: (120, 120, 120, 255) if 57 <= math.hypot(x - 60, y - 60) <= 60 else CLEAR)
    png("locator.png", 20, 24, lambda x, y: bar if math.hypot(x - 10, y - 14) <= 9 or near_line(x, y, 10, 0, 10, 6, 1.2) else CLEAR)


if __name__ == "__main__":
    main()
