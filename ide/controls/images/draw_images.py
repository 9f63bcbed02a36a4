#!/usr/bin/env python3
# Draws the controls' own images (expand arrows and the check tick) at 16,
# 24 and 32 pixels as 8-bit RGBA PNGs. Shapes are given on a 16-pixel grid
# and filled with 4x4 supersampling, so every size has smooth edges.
import struct, zlib, os

LIGHT = (0xE0, 0xE0, 0xE0)

def inside_polygon(x, y, pts):
    hit = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]; xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit

def near_polyline(x, y, pts, half_width):
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        px, py = ax + t * dx, ay + t * dy
        if (x - px) ** 2 + (y - py) ** 2 <= half_width ** 2:
            return True
    return False

def render(size, covers):
    rows = []
    scale = size / 16.0
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            hits = 0
            for sy in range(4):
                for sx in range(4):
                    gx = (x + (sx + 0.5) / 4) / scale
                    gy = (y + (sy + 0.5) / 4) / scale
                    hits += covers(gx, gy)
            row += bytes(LIGHT) + bytes([round(255 * hits / 16)])
        rows.append(bytes(row))
    return b"".join(rows)

def write_png(path, size, pixels):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))

SHAPES = {
    "arrow_right": lambda x, y: inside_polygon(x, y, [(6, 4), (11, 8), (6, 12)]),
    "arrow_down": lambda x, y: inside_polygon(x, y, [(4, 6), (12, 6), (8, 11)]),
    "tick": lambda x, y: near_polyline(x, y, [(3, 8.5), (6.5, 12), (13, 4.5)], 1.1),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name, covers in SHAPES.items():
        for size, suffix in ((16, ""), (24, "_150"), (32, "_200")):
            write_png(os.path.join(here, f"{name}{suffix}.png"), size, render(size, covers))
