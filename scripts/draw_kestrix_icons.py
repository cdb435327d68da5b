#!/usr/bin/env python3
# Draws the transform tool's images into plugins/Kestrix/res: the four mode icons side by side
# (editoricons.png), the tool's icon and the pivot and pop-up buttons; light strokes on transparency so the
# current mode's tint shows. Standard library only (PNG written with zlib).
import math
import os
import struct
import zlib

SIZE = 32
SUB = 4  # sub-samples per pixel side
STROKE = (235, 235, 235)


def write_png(path, width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
                chunk(b"IEND", b""))


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def polyline(points, width=2.2, closed=False):
    segments = list(zip(points, points[1:] + (points[:1] if closed else [])))
    return lambda x, y: any(segment_distance(x, y, a[0], a[1], b[0], b[1]) <= width / 2 for a, b in segments)


def filled(points):
    def inside(x, y):
        sign = 0
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            c = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
            if c != 0:
                if sign == 0:
                    sign = 1 if c > 0 else -1
                elif (c > 0) != (sign > 0):
                    return False
        return True
    return inside


def arc(cx, cy, r, start, end, width=2.4):
    def on(x, y):
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        return abs(math.hypot(x - cx, y - cy) - r) <= width / 2 and (start <= a <= end)
    return on


def render(shapes, size=SIZE):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x, y = px + (sx + 0.5) / SUB, py + (sy + 0.5) / SUB
                    hits += any(shape(x, y) for shape in shapes)
            row += [*STROKE, round(255 * hits / (SUB * SUB))]
        rows.append(row)
    return rows


def arrow_head(tip, direction, length=7.0, half=4.5):
    dx, dy = direction
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    bx, by = tip[0] - dx * length, tip[1] - dy * length
    return filled([tip, (bx - dy * half, by + dx * half), (bx + dy * half, by - dx * half)])


def scale_icon():
    return [polyline([(4, 12), (4, 28), (20, 28), (20, 12)], closed=True), polyline([(4, 4), (28, 4), (28, 28)]),
            polyline([(12, 20), (24, 8)]), arrow_head((27, 5), (1, -1))]


def rotate_icon():
    return [arc(16, 16, 10, 0, 270), arrow_head((26.5, 10), (0.15, -1))]


def shear_icon():
    return [polyline([(4, 26), (20, 26), (28, 6), (12, 6)], closed=True), polyline([(18, 16), (25, 16)], 1.6),
            arrow_head((29, 16), (1, 0), 5, 3.5)]


def move_icon():
    shapes = [polyline([(16, 6), (16, 26)]), polyline([(6, 16), (26, 16)])]
    for tip, d in (((16, 2), (0, -1)), ((16, 30), (0, 1)), ((2, 16), (-1, 0)), ((30, 16), (1, 0))):
        shapes.append(arrow_head(tip, d))
    return shapes


def tool_icon():
    box = polyline([(6, 6), (26, 6), (26, 26), (6, 26)], 1.6, closed=True)
    handles = [filled([(x - 2.5, y - 2.5), (x + 2.5, y - 2.5), (x + 2.5, y + 2.5), (x - 2.5, y + 2.5)])
               for x in (6, 16, 26) for y in (6, 16, 26) if (x, y) != (16, 16)]
    return [box] + handles


def pivot_icon():
    return [arc(16, 16, 8, 0, 360, 2.0), polyline([(16, 3), (16, 29)], 1.8), polyline([(3, 16), (29, 16)], 1.8)]


def popup_icon():
    return [filled([(8, 12), (24, 12), (16, 22)])]


def main():
    res = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "plugins", "Kestrix", "res")
    icons = [render(make()) for make in (scale_icon, rotate_icon, shear_icon, move_icon)]
    strip = [sum((icon[y] for icon in icons), []) for y in range(SIZE)]
    write_png(os.path.join(res, "editoricons.png"), 4 * SIZE, SIZE, strip)
    for name, make in (("icon.png", tool_icon), ("pivotbtn.png", pivot_icon), ("popupbtn.png", popup_icon)):
        write_png(os.path.join(res, name), SIZE, SIZE, render(make()))


if __name__ == "__main__":
    main()
