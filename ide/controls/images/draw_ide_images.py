#!/usr/bin/env python3
# Draws the IDE's image list (tool bar, menus, tabs) at 16, 24 and 32 pixels
# as ide_NN.png, ide_NN_150.png and ide_NN_200.png. Each image is a few
# filled shapes on a 16-pixel grid, drawn with 4x4 supersampling; indexes
# nothing names stay a small grey dot so the list has no holes.
# 15-23 are the packages image with a count of updates (15 + N, 23 for
# eight or more), 41 and 42 file and folder, 43-49 and 63 the kinds of
# declarations, 64 a detail line under a tree node.
import os
from draw_images import inside_polygon, near_polyline, write_png

def rect(x1, y1, x2, y2):
    return lambda x, y: x1 <= x <= x2 and y1 <= y <= y2

def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def ring(cx, cy, r, w):
    return lambda x, y: (r - w) ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= r * r

def poly(*pts):
    return lambda x, y: inside_polygon(x, y, list(pts))

def line(*pts, w=1.2):
    return lambda x, y: near_polyline(x, y, list(pts), w)

GREEN, RED, YELLOW, BLUE, GREY, LIGHT, ORANGE, PURPLE = (
    (0x4C, 0xAF, 0x50), (0xE0, 0x40, 0x40), (0xF0, 0xC0, 0x30), (0x40, 0x90, 0xE0),
    (0x90, 0x90, 0x90), (0xE0, 0xE0, 0xE0), (0xF0, 0x90, 0x30), (0xA0, 0x60, 0xD0))

PAGE = poly((3, 1.5), (10, 1.5), (13, 4.5), (13, 14.5), (3, 14.5))
FOLDER = poly((1.5, 4), (6, 4), (7.5, 5.5), (14.5, 5.5), (14.5, 13), (1.5, 13))
DISK = lambda x, y: rect(2, 2, 14, 14)(x, y) and not rect(5, 2, 11, 6)(x, y)
ARROW_LEFT = poly((2, 8), (7, 3), (7, 6), (14, 6), (14, 10), (7, 10), (7, 13))
ARROW_RIGHT = poly((14, 8), (9, 3), (9, 6), (2, 6), (2, 10), (9, 10), (9, 13))
MAGNIFIER = lambda x, y: ring(6.5, 6.5, 5, 1.6)(x, y) or line((10, 10), (14, 14), w=1.4)(x, y)
CROSS = line((4, 4), (12, 12), w=1.4)
CROSS2 = line((12, 4), (4, 12), w=1.4)
WHITE = (0xFF, 0xFF, 0xFF)
PACKAGE = poly((2, 5), (8, 2), (14, 5), (14, 12), (8, 15), (2, 12))

# Seven-segment digits (a top, b upper right, c lower right, d bottom,
# e lower left, f upper left, g middle) in a 3 x 5 box at (x, y).
SEGMENTS = {"a": ((0, 0), (3, 0)), "b": ((3, 0), (3, 2.5)), "c": ((3, 2.5), (3, 5)), "d": ((0, 5), (3, 5)),
            "e": ((0, 2.5), (0, 5)), "f": ((0, 0), (0, 2.5)), "g": ((0, 2.5), (3, 2.5))}
DIGITS = {1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgedc", 7: "abc"}

def digit(n, x, y):
    strokes = [line((x + a[0], y + a[1]), (x + b[0], y + b[1]), w=0.7) for a, b in (SEGMENTS[s] for s in DIGITS[n])]
    return lambda px, py: any(s(px, py) for s in strokes)

# The packages image with a red badge; the badge holds the count, a plus
# for eight or more, nothing for none.
def packages_with(mark):
    shapes = [(PACKAGE, ORANGE), (circle(11, 11, 4.8), RED)]
    if mark == "+":
        shapes += [(line((8.5, 11), (13.5, 11), w=0.8), WHITE), (line((11, 8.5), (11, 13.5), w=0.8), WHITE)]
    elif mark:
        shapes.append((digit(mark, 9.5, 8.5), WHITE))
    return shapes

# A declaration kind: a coloured square with a white letter drawn as strokes.
def kind(colour, *strokes):
    return [(rect(1.5, 1.5, 14.5, 14.5), colour)] + [(line(*s, w=0.9), WHITE) for s in strokes]

TEAL, BROWN = (0x30, 0xA0, 0xA0), (0xA0, 0x70, 0x40)

# index: [(shape, colour), ...]
IMAGES = {
    0: [(line((3, 13), (10, 6), w=1.5), GREY), (rect(8, 2, 14, 7), ORANGE)],          # compile
    1: [(poly((4, 2), (14, 8), (4, 14)), GREEN)],                                     # run
    2: [(rect(3, 2, 6.5, 14), YELLOW), (rect(9.5, 2, 13, 14), YELLOW)],               # pause
    3: [(rect(3, 3, 13, 13), RED)],                                                   # stop
    4: [(CROSS, RED), (CROSS2, RED)],                                                 # exit / kill
    5: [(PAGE, LIGHT)],                                                               # new
    6: [(FOLDER, YELLOW)],                                                            # open
    7: [(FOLDER, YELLOW), (ring(12, 11, 3.5, 1.2), BLUE)],                            # open recent
    8: [(DISK, BLUE)],                                                                # save
    9: [(DISK, BLUE), (rect(10, 10, 15, 15), PURPLE)],                                # save all
    10: [(ring(8, 8, 6.5, 1.3), RED), (circle(8, 8, 2), RED)],                        # target selector
    11: [(poly((3, 13), (10, 6), (12, 8), (5, 15)), LIGHT), (circle(12, 4, 3), BLUE)],  # colour picker
    12: [(ring(8, 8, 7, 1), GREY), (rect(4, 4, 12, 12), BLUE)],                       # area selector
    13: [(PAGE, LIGHT), (CROSS, RED)],                                                # clear output
    14: [(PACKAGE, ORANGE)],                                                          # packages
    **{15 + n: packages_with(n) for n in range(0, 8)},                             # packages, N updates
    23: packages_with("+"),                                                           # packages, 8 or more
    25: [(PAGE, LIGHT), (rect(7, 7, 15, 15), BLUE)],                                  # copy
    26: [(ring(4.5, 12, 2.5, 1), GREY), (ring(11.5, 12, 2.5, 1), GREY), (line((5, 10), (11, 2)), GREY),
         (line((11, 10), (5, 2)), GREY)],                                             # cut
    27: [(rect(3, 3, 13, 15), ORANGE), (rect(6, 1, 10, 4), GREY)],                    # paste
    28: [(MAGNIFIER, LIGHT)],                                                         # find
    29: [(MAGNIFIER, LIGHT), (poly((10, 1), (15, 4), (10, 7)), GREEN)],               # find next
    30: [(MAGNIFIER, LIGHT), (poly((15, 1), (10, 4), (15, 7)), GREEN)],               # find previous
    31: [(MAGNIFIER, LIGHT), (line((9, 3), (15, 3)), YELLOW)],                        # replace
    32: [(line((13, 12), (13, 7), (4, 7)), BLUE), (poly((1, 7), (5, 3), (5, 11)), BLUE)],  # undo
    33: [(line((3, 12), (3, 7), (12, 7)), BLUE), (poly((15, 7), (11, 3), (11, 11)), BLUE)],  # redo
    34: [(ring(8, 8, 6, 2.2), GREY), (circle(8, 8, 1.5), GREY)],                      # settings
    35: [(circle(5, 6, 3), RED), (circle(11, 6, 3), GREEN), (circle(8, 11, 3), BLUE)],  # colour aid
    36: [(poly((2, 13), (8, 3), (14, 13)), PURPLE)],                                  # shape box
    37: [(PAGE, LIGHT), (line((5, 6), (11, 6)), GREY), (line((5, 9), (11, 9)), GREY)],  # code page
    39: [(circle(8, 9, 5), RED), (line((3, 3), (6, 6)), RED), (line((13, 3), (10, 6)), RED)],  # report a bug
    40: [(circle(8, 8, 7), BLUE), (rect(7, 7, 9, 12), LIGHT), (rect(7, 3.5, 9, 5.5), LIGHT)],  # about / IDE output
    41: [(PAGE, LIGHT), (poly((10, 1.5), (10, 4.5), (13, 4.5)), GREY)],              # file
    42: [(FOLDER, ORANGE), (rect(1.5, 7, 14.5, 7.8), YELLOW)],                       # folder
    43: kind(PURPLE, ((4.5, 12), (4.5, 4), (8, 9), (11.5, 4), (11.5, 12))),          # method
    44: kind(BLUE, ((5, 12), (5, 4), (10, 4), (11, 5.5), (10, 8), (5, 8))),          # procedure
    45: kind(ORANGE, ((4, 4.5), (12, 4.5)), ((8, 4.5), (8, 12))),                     # type
    46: kind(BLUE, ((4.5, 4), (8, 12), (11.5, 4))),                                   # variable
    47: kind(GREEN, ((11.5, 4.5), (4.5, 4.5), (4.5, 11.5), (11.5, 11.5))),            # constant
    48: kind(BROWN, ((11.5, 4.5), (4.5, 4.5), (4.5, 11.5), (11.5, 11.5)), ((4.5, 8), (10, 8))),  # enum element
    49: kind(TEAL, ((4.5, 12), (8, 4), (11.5, 12)), ((6, 9.3), (10, 9.3))),          # anchor
    50: [(rect(2, 2, 14, 14), BLUE), (rect(4, 4, 12, 12), LIGHT)],                    # select all
    51: [(PAGE, LIGHT), (CROSS, GREY)],                                               # close tab
    52: [(PAGE, LIGHT), (CROSS, GREY), (CROSS2, GREY)],                               # close all tabs
    53: [(ARROW_LEFT, LIGHT)],                                                        # find previous (panel)
    54: [(ARROW_RIGHT, LIGHT)],                                                       # find next (panel)
    55: [(rect(2, 5, 14, 11), BLUE)],                                                 # select word
    56: [(rect(1, 6, 15, 10), BLUE)],                                                 # select line
    57: [(poly((2, 14), (6, 2), (10, 14)), LIGHT), (line((11, 8), (13, 4), (15, 8)), GREEN)],  # upper case
    58: [(ring(6, 10, 4, 1.3), LIGHT), (line((11, 4), (13, 8), (15, 4)), GREEN)],     # lower case
    59: [(FOLDER, YELLOW), (MAGNIFIER, LIGHT)],                                       # find in files
    60: [(ARROW_RIGHT, BLUE), (rect(1, 1, 3, 15), LIGHT)],                            # go to line
    61: [(DISK, BLUE), (line((9, 15), (15, 9), w=1.3), ORANGE)],                      # save as
    63: kind(RED, ((5, 12), (5, 4), (10, 4), (11.5, 5.5), (11.5, 6.5), (10, 8), (5, 8))),  # property
    64: [(poly((8, 3.5), (12.5, 8), (8, 12.5), (3.5, 8)), BLUE)],                     # detail line
    65: [(PAGE, LIGHT), (circle(8, 9, 3), GREEN)],                                    # example
}
COUNT = 66
DOT = [(circle(8, 8, 2.5), GREY)]

def render_coloured(size, shapes):
    rows = []
    scale = size / 16.0
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            totals = [0, 0, 0]
            hits = 0
            for sy in range(4):
                for sx in range(4):
                    gx = (x + (sx + 0.5) / 4) / scale
                    gy = (y + (sy + 0.5) / 4) / scale
                    for covers, colour in reversed(shapes):
                        if covers(gx, gy):
                            hits += 1
                            for i in range(3):
                                totals[i] += colour[i]
                            break
            colour = [round(t / hits) for t in totals] if hits else [0, 0, 0]
            row += bytes(colour) + bytes([round(255 * hits / 16)])
        rows.append(bytes(row))
    return b"".join(rows)

here = os.path.dirname(os.path.abspath(__file__))
for index in range(COUNT):
    shapes = IMAGES.get(index, DOT)
    for size, suffix in ((16, ""), (24, "_150"), (32, "_200")):
        write_png(os.path.join(here, f"ide_{index:02d}{suffix}.png"), size, render_coloured(size, shapes))
