#!/usr/bin/env python3
"""Draws the built-in skin's images (plain shapes of our own) as PNG.

Run from the repository root: python3 scripts/make_theme_images.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join("res", "Themes", "Classic", "Images", "core")


def png(path, width, height, pixel, out=None):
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
    target = os.path.join(out or OUT, path)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as f:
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


COMMON = os.path.join("res", "Themes", "Common", "Images")


def chrome_panels():
    """The floating panels, the switcher, the guide and the tip bubble."""
    def common(path, width, height, pixel):
        png(path, width, height, pixel, COMMON)
    panel, rim = (60, 64, 72, 230), (30, 32, 36, 255)
    light, dark = (235, 238, 242, 255), (90, 96, 106, 255)
    press, off = (120, 170, 230, 255), (150, 150, 150, 120)

    def glyph(fill, shape):
        return lambda x, y: fill if shape(x, y) else CLEAR
    up = lambda x, y: y >= 10 and y <= 24 and abs(x - 16.5) <= (y - 8) * 0.6
    down = lambda x, y: y >= 9 and y <= 23 and abs(x - 16.5) <= (25 - y) * 0.6
    grip = lambda x, y: 8 <= x <= 25 and any(abs(y - r) <= 1 for r in (11, 16.5, 22))
    # Page turn column and its buttons (33 x 33).
    common("flip/flip_btn_bg.png", 49, 138, box(panel, rim, 49, 138))
    common("flip/flip_btn_pageup_nor.png", 33, 33, glyph(light, up))
    common("flip/flip_btn_pageup_press.png", 33, 33, glyph(press, up))
    common("flip/flip_btn_move_nor.png", 33, 33, glyph(light, grip))
    common("flip/flip_btn_pagedown_nor.png", 33, 33, glyph(light, down))
    common("flip/flip_btn_pagedown_press.png", 33, 33, glyph(press, down))
    # Quick panel: backdrop (stretched below its top cap), handle, grip, separator, 32 x 32 icons.
    common("quick_toolbar/quick_toolbar_bg.png", 66, 65, box(panel, rim, 66, 65))
    common("quick_toolbar/quick_toolbar_chunk.png", 8, 12, lambda x, y: dark if int(y) % 4 < 2 else CLEAR)
    common("quick_toolbar/quick_toolbar_delimiter.png", 66, 2, lambda x, y: dark)
    arrow_up = lambda x, y: abs(x - 26.5) <= (y - 14) * 0.8 and 14 <= y <= 32
    arrow_down = lambda x, y: abs(x - 26.5) <= (33 - y) * 0.8 and 15 <= y <= 33
    common("quick_toolbar/quick_toolbar_open_nor.png", 53, 47, glyph(light, arrow_up))
    common("quick_toolbar/quick_toolbar_open_select.png", 53, 47, glyph(press, arrow_up))
    common("quick_toolbar/quick_toolbar_close_nor.png", 53, 47, glyph(light, arrow_down))
    common("quick_toolbar/quick_toolbar_close_press.png", 53, 47, glyph(press, arrow_down))
    ring = lambda x, y: 8 <= math.hypot(x - 16, y - 16) <= 11
    plus = lambda x, y: (abs(x - 16) <= 1.5 and 6 <= y <= 26) or (abs(y - 16) <= 1.5 and 6 <= x <= 26)
    cross = lambda x, y: near_line(x, y, 8, 8, 24, 24, 1.6) or near_line(x, y, 24, 8, 8, 24, 1.6)
    corners = lambda x, y: (min(x, 32 - x) < 12 and min(y, 32 - y) < 12) and (min(x, 32 - x) < 5 or min(y, 32 - y) < 5)
    for name, shape in (("fresh", ring), ("newtab", plus), ("closetab", cross), ("fullscreen_exit", corners)):
        common("quick_toolbar/quick_toolbar_icon_%s_nor.png" % name, 32, 32, glyph(light, shape))
        common("quick_toolbar/quick_toolbar_icon_%s_press.png" % name, 32, 32, glyph(press, shape))
    common("quick_toolbar/quick_toolbar_icon_closetab_disable.png", 32, 32, glyph(off, cross))
    # Thumbnails switcher: the panel of each orientation, card frames, close button.
    common("thumb_window/thumb_portrait.png", 768, 460, box((40, 44, 52, 235), rim, 768, 460))
    common("thumb_window/thumb_landscape.png", 1024, 360, box((40, 44, 52, 235), rim, 1024, 360))
    common("thumb_window/thumb_cur_bg.png", 31, 31, box((255, 255, 255, 255), (255, 170, 40, 255), 31, 31))
    common("thumb_window/thumb_back_bg.png", 31, 31, box((225, 225, 225, 255), (120, 120, 120, 255), 31, 31))
    common("thumb_window/thumb_close.png", 39, 39, lambda x, y: (200, 50, 50, 255) if math.hypot(x - 19.5, y - 19.5) <= 12 and not cross(x - 3.5, y - 3.5) else CLEAR)
    # Text bubble background, stretched with caps 21 and 14.
    common("tips/bubble_tips_background.png", 43, 29, box((20, 20, 24, 210), (20, 20, 24, 255), 43, 29))


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def rounded(x, y, left, top, right, bottom, radius):
    """Distance outside a rounded rectangle (negative inside)."""
    dx = max(left + radius - x, 0, x - (right - radius))
    dy = max(top + radius - y, 0, y - (bottom - radius))
    if dx > 0 and dy > 0:
        return math.hypot(dx, dy) - radius
    return max(left - x, x - right, top - y, y - bottom)


def arrow_mask(x, y, x0, y0, x1, y1, width, head):
    """A thick arrow from (x0, y0) to (x1, y1)."""
    length = math.hypot(x1 - x0, y1 - y0)
    ux, uy = (x1 - x0) / length, (y1 - y0) / length
    along = (x - x0) * ux + (y - y0) * uy
    across = abs(-(x - x0) * uy + (y - y0) * ux)
    if 0 <= along <= length - head and across <= width / 2:
        return True
    return length - head <= along <= length and across <= (length - along) * 0.9


def finger(x, y, cx, cy):
    """A fingertip seen from above: a soft disc with a nail."""
    d = math.hypot((x - cx) / 22.0, (y - cy) / 28.0)
    if d > 1:
        return None
    skin = mix((250, 214, 186), (214, 160, 128), d)
    nail = math.hypot((x - cx) / 12.0, (y - cy + 10) / 11.0)
    return mix((255, 236, 230), skin, nail) if nail < 1 else skin


def fingers(x, y, centres, cy):
    """Two fingertips side by side, or None."""
    for cx in centres:
        f = finger(x, y, cx, cy)
        if f:
            return f
    return None


def guide_page(tint_top, tint_bottom, scene):
    """A guide page: a shaded backdrop, a tablet and the scene drawn on it."""
    def pixel(x, y):
        glow = math.hypot((x - 384) / 520.0, (y - 430) / 620.0)
        base = mix(tint_top, tint_bottom, y / 1024.0)
        base = mix(mix(base, (255, 255, 255), 0.25), base, glow)
        # The tablet: a dark rim, a light screen, a toolbar strip.
        rim = rounded(x, y, 214, 170, 554, 640, 28)
        if rim <= 0:
            screen = rounded(x, y, 234, 200, 534, 610, 6)
            if screen > 0:
                return mix((70, 74, 84), (34, 36, 42), (y - 170) / 470.0) + (255,)
            if y < 236:
                return mix((236, 238, 242), (206, 210, 218), (y - 200) / 36.0) + (255,)
            drawn = scene(x, y)
            if drawn:
                return drawn + (255,)
            return mix((252, 252, 250), (228, 232, 238), (y - 236) / 374.0) + (255,)
        shadow = rounded(x, y, 222, 182, 562, 656, 30)
        if shadow <= 14:
            return mix(mix(base, (0, 0, 0), 0.35), base, max(0.0, shadow) / 14.0) + (255,)
        return base + (255,)
    return pixel


def page_lines(x, y):
    """Grey text lines of a page."""
    if 260 <= x <= 510 and 260 <= y <= 590 and int(y - 260) % 26 < 8:
        return mix((190, 196, 206), (150, 158, 172), (x - 260) / 250.0)
    return None


def guide_images():
    def common(path, width, height, pixel):
        png(path, width, height, pixel, COMMON)

    def swipe_sideways(x, y):
        if arrow_mask(x, y, 470, 420, 300, 420, 18, 44):
            return mix((255, 150, 40), (230, 80, 30), (470 - x) / 170.0)
        return fingers(x, y, (430, 480), 470) or page_lines(x, y)

    def swipe_down(x, y):
        if arrow_mask(x, y, 384, 280, 384, 470, 18, 44):
            return mix((90, 200, 120), (30, 140, 80), (y - 280) / 190.0)
        if arrow_mask(x, y, 300, 560, 300, 330, 14, 36):
            return mix((240, 110, 100), (200, 50, 50), (560 - y) / 230.0)
        f = fingers(x, y, (360, 408), 520)
        if f:
            return f
        # The tab strip with a new tab sliding in.
        if 236 <= y <= 262 and 246 <= x <= 520 and int(x - 246) % 92 < 84:
            return mix((120, 170, 230), (70, 110, 190), (y - 236) / 26.0)
        return page_lines(x, y)

    def start_scene(x, y):
        # A page of tiles, as the start page shows its sites.
        col, row = (x - 256) / 88.0, (y - 270) / 104.0
        if 0 <= col < 3 and 0 <= row < 3 and (x - 256) % 88 < 76 and (y - 270) % 104 < 90:
            hue = (int(col) * 3 + int(row)) / 9.0
            return mix(mix((250, 170, 80), (90, 160, 230), hue), (255, 255, 255), ((y - 270) % 104) / 180.0)
        return None

    blue = ((86, 140, 214), (34, 70, 140))
    green = ((92, 180, 140), (30, 100, 80))
    amber = ((230, 170, 90), (170, 90, 40))
    common("education/userguide_start_01.png", 768, 1024, guide_page(blue[0], blue[1], swipe_sideways))
    common("education/userguide_start_02.png", 768, 1024, guide_page(green[0], green[1], swipe_down))
    third = guide_page(amber[0], amber[1], start_scene)

    def last_page(x, y):
        # The start (arrow) and help (question) buttons at their places.
        for cx, cy, top, bottom, mark in ((415, 765, (120, 220, 120), (40, 150, 60), "start"),
                                          (603, 765, (130, 190, 250), (40, 100, 200), "help")):
            d = math.hypot(x - cx, y - cy)
            if d <= 45:
                if mark == "start":
                    inside = arrow_mask(x, y, cx - 20, cy, cx + 22, cy, 12, 24)
                else:
                    inside = (abs(math.hypot(x - cx, y - cy + 8) - 12) <= 4 and not (y > cy - 8 and x < cx)) \
                        or (abs(x - cx) <= 4 and cy - 2 <= y <= cy + 10) or math.hypot(x - cx, y - cy - 20) <= 5
                if inside:
                    return (255, 255, 255, 255)
                return mix(top, bottom, (y - cy + 45) / 90.0) + (255,)
            if d <= 49:
                return mix((255, 255, 255), third(x, y)[:3], (d - 45) / 4.0) + (255,)
        return third(x, y)
    common("education/userguide_start_03.png", 768, 1024, last_page)

    # Gesture tips: two fingertips and an arrow on a shaded disc.
    def tip(direction):
        dx, dy = {"left": (-1, 0), "right": (1, 0), "up": (0, -1), "down": (0, 1)}[direction]

        def pixel(x, y):
            d = math.hypot(x - 78, y - 56)
            if d > 52:
                return CLEAR
            if arrow_mask(x, y, 78 - dx * 34, 56 - dy * 34, 78 + dx * 38, 56 + dy * 38, 10, 22):
                return mix((255, 190, 70), (240, 120, 30), (x + y) / 190.0) + (255,)
            for o in (-12, 12):
                f = finger(x, y, 78 - dx * 22 + (o if dy else 0), 56 - dy * 22 + (o if dx else 0))
                if f and math.hypot(x - 78, y - 56) < 50:
                    return f + (255,)
            return mix((70, 78, 96), (30, 34, 44), d / 52.0) + (235,)
        return pixel
    for direction in ("up", "down", "left", "right"):
        common("tips/tip_%s.png" % direction, 156, 137, tip(direction))

    # The new-page tip: the tab strip's add button pointed at.
    def new_page(x, y):
        edge = rounded(x, y, 4, 4, 296, 196, 16)
        if edge > 0:
            return CLEAR
        if 40 <= y <= 78 and 30 <= x <= 270:
            if 214 <= x <= 260:
                plus = (abs(x - 237) <= 3 and 48 <= y <= 70) or (abs(y - 59) <= 3 and 226 <= x <= 248)
                return (255, 255, 255, 255) if plus else mix((90, 160, 240), (40, 90, 190), (y - 40) / 38.0) + (255,)
            return mix((236, 238, 242), (196, 200, 210), (y - 40) / 38.0) + (255,)
        if arrow_mask(x, y, 160, 170, 226, 96, 10, 24):
            return mix((255, 190, 70), (240, 120, 30), (170 - y) / 74.0) + (255,)
        return mix((60, 66, 80), (24, 26, 32), y / 200.0) + (235,)
    common("education/new_create_window_tip.png", 300, 200, new_page)

    def close_button(x, y):
        d = math.hypot(x - 15, y - 15)
        if d > 14:
            return CLEAR
        if near_line(x, y, 10, 10, 20, 20, 1.5) or near_line(x, y, 20, 10, 10, 20, 1.5):
            return (255, 255, 255, 255)
        return mix((240, 100, 90), (170, 40, 40), d / 14.0) + (255,)
    common("education/new_window_close_btn.png", 30, 30, close_button)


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
    # A frame: the slot picture and the icon show through it.
    png("mynavi_item_bg.png", 160, 100, box(CLEAR, (190, 190, 190, 255), 160, 100))
    png("mynavi_item_selection.png", 160, 100, box((116, 132, 255, 60), (116, 132, 255, 255), 160, 100))
    # Dark under the white caption.
    png("mynavi_title_bg.png", 160, 24, box((52, 60, 78, 220), (52, 60, 78, 220), 160, 24))
    # Free copy: the two selection handles (a bar with a knob), the lens and the locator.
    bar = (8, 101, 255, 255)
    png("freecopy_border_left.png", 14, 32, lambda x, y: bar if math.hypot(x - 7, y - 6) <= 6 or (6 <= x <= 8 and y >= 6) else CLEAR)
    png("freecopy_border_right.png", 14, 32, lambda x, y: bar if math.hypot(x - 7, y - 26) <= 6 or (6 <= x <= 8 and y <= 26) else CLEAR)
    png("magnifier.png", 120, 120, lambda x, y: (120, 120, 120, 255) if 57 <= math.hypot(x - 60, y - 60) <= 60 else CLEAR)
    png("locator.png", 20, 24, lambda x, y: bar if math.hypot(x - 10, y - 14) <= 9 or near_line(x, y, 10, 0, 10, 6, 1.2) else CLEAR)


def vertical(top, bottom, h, border=None):
    """A top-to-bottom blend, with a one-point line at the bottom when given."""
    def pixel(x, y):
        if border and y > h - 1:
            return border
        t = y / float(h)
        return tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
    return pixel


def tab(fill_top, fill_bottom, edge, w=244, h=38):
    """A tab with slanted sides (the 20-point overlap), open at the bottom."""
    def pixel(x, y):
        slope = 20.0 * (1 - y / h)
        left, right = slope * 0.5 + 1, w - slope * 0.5 - 1
        if x < left - 1 or x > right + 1:
            return CLEAR
        if x < left or x > right or y < 2:
            return edge
        t = y / float(h)
        return tuple(int(a + (b - a) * t) for a, b in zip(fill_top, fill_bottom))
    return pixel


def glyph(shape, colour, w=32, h=32):
    """A 32-point toolbar button: a rounded backdrop with a line drawing."""
    def pixel(x, y):
        if shape(x, y):
            return colour
        return CLEAR
    return pixel


def chrome_images():
    out = COMMON
    dark, darker, line = (58, 64, 76, 255), (40, 44, 54, 255), (24, 26, 32, 255)
    # Tab bar: backgrounds, three tab faces, close and add buttons.
    png("tabbar/top_tab_bg_left.png", 4, 38, vertical(dark, darker, 38, line), out)
    png("tabbar/top_tab_bg_right.png", 4, 38, vertical(dark, darker, 38, line), out)
    png("tabbar/top_tab_bg_mid_256.png", 2048, 38, vertical(dark, darker, 38, line), out)
    png("tabbar/top_tab_bg_right_mask.png", 98, 38,
        lambda x, y: tuple(list(vertical(dark, darker, 38, line)(x, y)[:3]) + [int(255 * min(1.0, x / 40.0))]), out)
    png("tabbar/top_tab_nor.png", 244, 38, tab((250, 250, 250, 255), (236, 238, 242, 255), (150, 155, 165, 255)), out)
    png("tabbar/top_tab_no_press.png", 244, 38, tab((104, 112, 126, 255), (84, 90, 104, 255), (30, 32, 40, 255)), out)
    png("tabbar/top_tab_press.png", 244, 38, tab((130, 140, 156, 255), (108, 116, 130, 255), (30, 32, 40, 255)), out)
    cross = lambda c: (lambda x, y: c if near_line(x, y, 6, 6, 15, 15, 1.3) or near_line(x, y, 15, 6, 6, 15, 1.3) else CLEAR)
    png("tabbar/top_tab_close_nor.png", 21, 21, cross((120, 124, 132, 255)), out)
    png("tabbar/top_tab_close_press.png", 21, 21, cross((200, 60, 60, 255)), out)
    plus = lambda c: (lambda x, y: c if (abs(x - 23) <= 1.5 and 11 <= y <= 27) or (abs(y - 19) <= 1.5 and 15 <= x <= 31) else CLEAR)
    png("tabbar/top_tab_btn_normal.png", 46, 38, plus((220, 224, 232, 255)), out)
    png("tabbar/top_tab_btn_press.png", 46, 38, plus((255, 255, 255, 255)), out)
    png("tabbar/top_tab_favicon_home.png", 16, 16, box((225, 230, 240, 255), (120, 130, 150, 255), 16, 16), out)
    # Toolbar: background, five buttons in three states, the input field and its parts.
    png("toolbar/top_toolbar_bg.png", 11, 41, vertical((236, 238, 242, 255), (212, 216, 224, 255), 41, (160, 165, 175, 255)), out)
    shapes = {
        "backwards": lambda x, y: near_line(x, y, 9, 16, 18, 8, 2) or near_line(x, y, 9, 16, 18, 24, 2),
        "forward": lambda x, y: near_line(x, y, 23, 16, 14, 8, 2) or near_line(x, y, 23, 16, 14, 24, 2),
        "home": lambda x, y: near_line(x, y, 6, 16, 16, 7, 1.8) or near_line(x, y, 26, 16, 16, 7, 1.8)
            or (9 <= x <= 23 and 15 <= y <= 25 and (x < 11 or x > 21 or y > 23)),
        "history": lambda x, y: abs(math.hypot(x - 16, y - 16) - 10) <= 1.4 or near_line(x, y, 16, 16, 16, 9, 1.3)
            or near_line(x, y, 16, 16, 21, 19, 1.3),
        "menu": lambda x, y: 7 <= x <= 25 and any(abs(y - c) <= 1.4 for c in (10, 16, 22)),
    }
    normal, pressed, disabled = (70, 76, 90, 255), (20, 110, 210, 255), (175, 180, 188, 255)
    for name, shape in shapes.items():
        png("toolbar/top_toolbar_icon_%s_nor.png" % name, 32, 32, glyph(shape, normal), out)
        png("toolbar/top_toolbar_icon_%s_%s.png" % (name, "select" if name == "menu" else "press"), 32, 32, glyph(shape, pressed), out)
        if name in ("backwards", "forward", "home"):
            png("toolbar/top_toolbar_icon_%s_disable.png" % name, 32, 32, glyph(shape, disabled), out)
    field = lambda w, h: (lambda x, y: CLEAR if math.hypot(max(0, abs(x - w / 2.0) - (w / 2.0 - 6)), max(0, abs(y - h / 2.0) - (h / 2.0 - 6))) > 6
                          else ((150, 156, 168, 255) if math.hypot(max(0, abs(x - w / 2.0) - (w / 2.0 - 6)), max(0, abs(y - h / 2.0) - (h / 2.0 - 6))) > 5
                                else (255, 255, 255, 255)))
    png("toolbar/top_toolbar_input_nor.png", 51, 32, field(51, 32), out)
    png("toolbar/top_toolbar_input_progress.png", 3, 3, lambda x, y: (150, 200, 255, 160), out)
    png("toolbar/top_toolbar_search_input_arrow.png", 11, 32,
        lambda x, y: (110, 116, 128, 255) if 13 <= y <= 19 and abs(x - 5.5) <= (19 - y) * 0.7 else CLEAR, out)
    go = lambda top, bottom: (lambda x, y: field(73, 32)(x, y) if field(73, 32)(x, y) == CLEAR
                              else vertical(top, bottom, 32)(x, y))
    png("toolbar/top_toolbar_input_btn_go_nor.png", 73, 32, go((252, 252, 252, 255), (226, 228, 232, 255)), out)
    png("toolbar/top_toolbar_input_btn_go_press.png", 73, 32, go((200, 204, 212, 255), (176, 180, 190, 255)), out)
    small = {
        "add": lambda x, y: (abs(x - 10) <= 1.2 and 4 <= y <= 16) or (abs(y - 10) <= 1.2 and 4 <= x <= 16),
        "refresh": lambda x, y: abs(math.hypot(x - 10, y - 10) - 6) <= 1.2 and not (x > 10 and y < 8),
        "close": lambda x, y: near_line(x, y, 5, 5, 15, 15, 1.3) or near_line(x, y, 15, 5, 5, 15, 1.3),
    }
    for name, shape in small.items():
        png("toolbar/top_toolbar_input_%s_nor.png" % name, 20, 20, glyph(shape, normal, 20, 20), out)
        png("toolbar/top_toolbar_input_%s_press.png" % name, 20, 20, glyph(shape, pressed, 20, 20), out)
    png("toolbar/top_toolbar_input_icon_no_trace.png", 20, 20, circle(7, 10, 10, (90, 90, 90, 255), (60, 60, 60, 255)), out)
    # The add-to chooser's rows: a star for a bookmark, a grid of tiles for the navigation page.
    def star(x, y):
        a = math.atan2(y - 16, x - 16)
        r = math.hypot(x - 16, y - 16)
        edge = 13 * (0.55 + 0.45 * abs(math.cos(2.5 * (a + math.pi / 2))))
        return r <= edge
    tiles = lambda x, y: all(4 <= v <= 28 and (v - 4) % 9 < 7 for v in (x, y))
    png("toolbar/top_toolbar_add_list_bookmark.png", 32, 32, glyph(star, (230, 170, 40, 255)), out)
    png("toolbar/top_toolbar_add_list_navigation.png", 32, 32, glyph(tiles, (60, 130, 210, 255)), out)


if __name__ == "__main__":
    main()
    chrome_panels()
    chrome_images()
    guide_images()
