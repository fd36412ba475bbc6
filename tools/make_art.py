#!/usr/bin/env python3
"""Draws the built-in assets and writes them into assets/:

  issue_art.ans    the title art behind the issue menu (33 lines)
  article_art.ans  the title art below the article menu (22 lines)
  farewell.bin     the farewell text screen (80x25 character/attribute pairs)
  logo.bmp         the logo picture, 320x200 in 256 colours

  tools/make_art.py [ASSET_DIR]

The committed files are the assets; this script is how they were made, and is run again
only to redraw them.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ansi_stream import ESC, Encoder, cut_lines  # noqa: E402

BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, GREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)
LIGHT, MEDIUM, DARK, FULL, LOWER, LEFT, RIGHT, UPPER = 176, 177, 178, 219, 220, 221, 222, 223
DOT, SMALL_DOT, SQUARE, BLANK = 249, 250, 254, 32


# ---------------------------------------------------------------------------------------
# Pixels to cells: two pixels a cell, upper and lower half.

def cell_of(top, bottom, bg_ok):
    """The cell that shows colour `top` over colour `bottom` (None: nothing drawn)."""
    if top is None and bottom is None:
        return None
    top = BLACK if top is None else top
    bottom = BLACK if bottom is None else bottom
    if top == bottom:
        return (FULL, top, BLACK) if top != BLACK else (BLANK, GREY, BLACK)
    if bottom in bg_ok:
        return (UPPER, top, bottom) if top != BLACK else (LOWER, bottom, BLACK)
    if top in bg_ok:
        return (LOWER, bottom, top)
    if (bottom & 7) in bg_ok and bottom & 7 != top:  # a bright lower half, darkened
        return (UPPER, top, bottom & 7)
    return (LOWER, bottom, top & 7)


def pixels_to_cells(pixels, first_row, bg_ok):
    """pixels: {(x, y)} -> colour, y counted in half rows from the top of `first_row`."""
    cells = {}
    ys = [y for _, y in pixels]
    for y in range(0, max(ys) + 1, 2):
        for x in range(1, 81):
            c = cell_of(pixels.get((x, y)), pixels.get((x, y + 1)), bg_ok)
            if c is not None:
                cells[(first_row + y // 2, x)] = c
    return cells


# ---------------------------------------------------------------------------------------
# The issue art: a night over mountains and a river, the menu between, and the name below.

LETTERS = {
    "R": ["##########v ",
          "###     ^###",
          "###     v###",
          "#########^  ",
          "###   ^###v ",
          "###     ### ",
          "###      ###"],
    "I": ["###",
          "###",
          "###",
          "###",
          "###",
          "###",
          "###"],
    "V": ["###       ###",
          "###       ###",
          "]##[     ]##[",
          " ###     ### ",
          " ]##[   ]##[ ",
          "  ^###v###^  ",
          "    ^###^    "],
    "E": ["##########",
          "###       ",
          "###       ",
          "########  ",
          "###       ",
          "###       ",
          "##########"],
    "X": ["###       ###",
          "^###v   v###^",
          "  ^###v###^  ",
          "    #####    ",
          "  v###^###v  ",
          "v###^   ^###v",
          "###       ###"],
}
MASK_CHARS = {"#": FULL, "^": UPPER, "v": LOWER, "[": LEFT, "]": RIGHT}

# One colour a row of the letters, from the top down: white-hot to deep red.
FIRE = [WHITE, YELLOW, YELLOW, LRED, LRED, RED, RED]


def lettering(word, first_row, first_col, tones, gap=2, shadow=(LIGHT, DGREY)):
    """Block letters, one colour a row, with a drop shadow one cell right and down."""
    face = {}
    col = first_col
    for letter in word:
        shape = LETTERS[letter]
        for r, line in enumerate(shape):
            for i, m in enumerate(line):
                if m in MASK_CHARS:
                    face[(first_row + r, col + i)] = (MASK_CHARS[m], tones[r], BLACK)
        col += len(shape[0]) + gap
    cells = dict(face)
    if shadow:
        for (r, c) in face:
            if (r + 1, c + 1) not in face:
                cells[(r + 1, c + 1)] = (shadow[0], shadow[1], BLACK)
    return cells


def word_width(word, gap=2):
    return sum(len(LETTERS[c][0]) for c in word) + gap * (len(word) - 1)


def ridge(x, parts):
    return sum(a * math.sin(x * f + p) for a, f, p in parts)


def issue_drawing():
    cells = {}
    # Rows 1 to 3: snow-capped peaks against the night, within columns 6 to 75. Heights
    # are in half rows: 6 reaches the top of row 1.
    peaks = [(9, 2.5), (17, 4.5), (24, 3.0), (33, 5.8), (41, 3.6), (48, 4.8), (55, 2.6),
             (70, 4.2), (75, 2.2)]
    height = {}
    for x in range(6, 76):
        h = max(ph - abs(x - px_) * 0.55 for px_, ph in peaks)
        height[x] = max(0, int(round(h)))
    for x in range(6, 76):
        h = height[x]
        if h == 0:
            continue
        top = 6 - h  # first pixel row of rock
        summit = max(peaks, key=lambda p_: p_[1] - abs(x - p_[0]) * 0.55)[0]
        lit = x <= summit  # light from the left: the slopes that face it are paler
        for r in range(1, 4):
            y0, y1 = 2 * (r - 1), 2 * (r - 1) + 1
            upper, lower = y0 >= top, y1 >= top
            if not lower:
                continue
            snow = h >= 4 and (y1 - top) < 2
            if not upper:
                cells[(r, x)] = (LOWER, WHITE if h >= 4 else GREY, BLACK)
            elif snow:
                cells[(r, x)] = (UPPER, WHITE, GREY)
            else:
                cells[(r, x)] = (LIGHT if lit else MEDIUM, DGREY, GREY)
    moon = {(1, 61): (LOWER, YELLOW, BLACK), (1, 62): (FULL, YELLOW, BLACK),
            (1, 63): (UPPER, YELLOW, BLACK), (2, 61): (UPPER, YELLOW, BLACK),
            (2, 62): (UPPER, YELLOW, BLACK), (2, 63): (LOWER, BROWN, BLACK)}
    cells.update(moon)
    for (r, c, ch, fg) in ((1, 7, DOT, WHITE), (1, 13, SMALL_DOT, GREY), (1, 22, SMALL_DOT, DGREY),
                           (1, 28, DOT, GREY), (1, 38, SMALL_DOT, WHITE), (1, 44, SMALL_DOT, DGREY),
                           (1, 53, DOT, GREY), (2, 57, SMALL_DOT, DGREY), (1, 67, SMALL_DOT, WHITE),
                           (2, 65, SQUARE, DGREY), (1, 74, DOT, GREY)):
        if (r, c) not in cells:
            cells[(r, c)] = (ch, fg, BLACK)
    # Row 4: the far bank's trees, edge to edge; row 5: the river with the moon in it.
    for c in range(1, 81):
        k = (c * 7) % 11
        cells[(4, c)] = (FULL, GREEN, BLACK) if k < 5 else (
            (LOWER, GREEN, BLACK) if k < 10 else (DARK, GREEN, BLACK))
    for c in range(1, 81):
        if 59 <= c <= 65:
            cells[(5, c)] = (UPPER if c % 2 else DOT, YELLOW if 60 <= c <= 64 else BROWN, BLACK)
        else:
            cells[(5, c)] = (LOWER if (c // 3) % 2 else UPPER, BLUE, BLACK) if c % 5 else (
                LIGHT, LBLUE, BLACK)
    # Row 16: the near bank, edge to edge (the menu's rule covers it).
    for c in range(1, 81):
        cells[(16, c)] = (UPPER, GREEN, BLACK)
    # Rows 17 to 24: the name, its shadow on row 24.
    width = word_width("RIVEX") + 1
    left = 6 + (70 - width) // 2
    cells.update(lettering("RIVEX", 17, left, FIRE))
    return cells


def encode_issue(cells):
    enc = Encoder(fg_codes={0, 1, 2, 4, 6, 7}, bg_colours={0, 2, 4, 7}, skip_range=(1, 18))
    enc.raw(f"{ESC}[40m", breakable=False)
    enc.raw(f"{ESC}[2J", breakable=False)
    enc.col, enc.row = 1, 1
    rows = sorted({r for r, _ in cells})
    for row in range(1, 25):
        if row in rows:
            enc.draw_row(row, {c: v for (r, c), v in cells.items() if r == row})
        else:
            enc.goto_row(row)
    enc.reset()
    return cut_lines(enc.tokens, 33, 15, 80, others=4)


# ---------------------------------------------------------------------------------------
# The article art: an open magazine on a desk, framed at its top corners.

def page_text(rng, width, lines):
    """Word-like runs of underscores for the text lines of a printed page."""
    rows = []
    for i in range(lines):
        row, length = "", width if i % 4 != 3 else rng.randint(width // 3, width - 4)
        while len(row) < length:
            w = rng.randint(2, 7)
            row += "_" * min(w, length - len(row)) + " "
        rows.append(row[:width].ljust(width))
    return rows


def article_drawing():
    import random
    rng = random.Random(1994)
    cells = {}

    def put(r, c, ch, fg, bg=BLACK):
        cells[(r, c)] = (ord(ch) if isinstance(ch, str) else ch, fg, bg)

    # The frame's top corners, and a few dots of dust in the lamplight.
    put(15, 9, 218, GREY)
    put(15, 77, 191, GREY)
    for c in (10, 11, 12):
        put(15, c, "-" if c < 12 else SMALL_DOT, DGREY)
    for c in (74, 75, 76):
        put(15, c, "-" if c > 74 else SMALL_DOT, DGREY)
    for (r, c, ch, fg) in ((15, 33, SMALL_DOT, DGREY), (15, 55, DOT, DGREY), (17, 10, SQUARE, DGREY),
                           (16, 75, SMALL_DOT, GREY), (18, 76, DOT, DGREY)):
        put(r, c, ch, fg)
    # The open magazine: two pages either side of the spine, curling up toward it.
    lp, rp = list(range(18, 42)), list(range(45, 69))
    for c in lp + rp:
        inner = (c >= 36 and c < 42) or (c > 44 and c <= 50)
        put(16, c, FULL if inner else LOWER, WHITE)
    put(16, 42, LOWER, GREY)
    put(16, 44, LOWER, GREY)
    left_text = page_text(rng, 18, 6)
    right_text = page_text(rng, 10, 6)
    for i, r in enumerate(range(17, 23)):
        for j, c in enumerate(lp):
            if j == 0:
                put(r, c, RIGHT, WHITE, GREY)  # the page's outer edge
            elif c >= 40:
                put(r, c, LIGHT if c == 40 else MEDIUM, DGREY, GREY)  # shade of the gutter
            elif 2 <= j <= 19:
                put(r, c, left_text[i][j - 2], DGREY, GREY)
            else:
                put(r, c, BLANK, GREY, GREY)
        for j, c in enumerate(rp):
            if j == len(rp) - 1:
                put(r, c, LEFT, WHITE, GREY)
            elif c <= 46:
                put(r, c, MEDIUM if c == 45 else LIGHT, DGREY, GREY)
            elif 48 <= c <= 57:
                put(r, c, right_text[i][c - 48], DGREY, GREY)
            else:
                put(r, c, BLANK, GREY, GREY)
        put(r, 42, DARK, GREY, BLACK)
        put(r, 43, FULL, DGREY)
        put(r, 44, DARK, GREY, BLACK)
    # the left page's headline
    for j, ch in enumerate("Rivex"):
        put(17, 20 + j, ch, BLUE, GREY)
    put(17, 25, BLANK, GREY, GREY)
    for j in range(6, 19):
        put(17, 20 + j, BLANK, GREY, GREY)
    # the right page's picture: hills under a sky, framed by the page
    for c in range(59, 67):
        put(17, c, MEDIUM, LBLUE, BLACK)
    put(17, 64, SQUARE, YELLOW, BLACK)
    for c in range(59, 67):
        put(18, c, LOWER if (c - 59) % 4 < 2 else FULL, GREEN, BLACK)
        put(19, c, DARK, GREEN, BLACK)
    for j, ch in enumerate("-_-_-_-_"):
        put(20, 59 + j, ch, DGREY, GREY)
    # Under the pages, the stacked page edges and the covers.
    for c in range(18, 69):
        put(23, c, UPPER, WHITE if c % 3 else GREY, BROWN)
    for c in (42, 43, 44):
        put(23, c, UPPER, DGREY, BROWN)
    # The desk top, lit in the middle, and its front edge.
    for c in range(9, 78):
        mid = abs(c - 43)
        put(24, c, MEDIUM if mid < 12 else (LIGHT if mid < 26 else BLANK), YELLOW, BROWN)
    for c in range(9, 78):
        put(25, c, UPPER, BROWN) if c % 2 else put(25, c, LIGHT, BROWN)
    # A floppy disk on the desk, right of the magazine.
    disk = ["v###v", "#[=]#", "#####"]
    for r, row in enumerate(disk):
        for i, m in enumerate(row):
            c = 71 + i
            if m == "#":
                put(21 + r, c, FULL, BLUE)
            elif m == "v":
                put(21 + r, c, LOWER, BLUE)
            elif m == "[":
                put(21 + r, c, RIGHT, BLUE, GREY)
            elif m == "=":
                put(21 + r, c, UPPER, WHITE, GREY)
            elif m == "]":
                put(21 + r, c, LEFT, BLUE, GREY)
    # A mug left of it, with a wisp of steam.
    for r in range(20, 24):
        for c in range(11, 15):
            put(r, c, UPPER if r == 20 else FULL, WHITE if c == 11 else (LRED if c == 12 else RED))
    put(20, 11, UPPER, GREY)
    put(21, 15, LEFT, RED)
    put(22, 15, LEFT, RED)
    put(19, 12, SMALL_DOT, GREY)
    put(18, 13, DOT, DGREY)
    put(17, 12, SMALL_DOT, DGREY)
    return cells


def encode_article(cells):
    enc = Encoder(fg_codes={0, 1, 2, 4, 6, 7}, bg_colours={0, 6, 7}, skip_range=(2, 68))
    enc.raw(f"{ESC}[?7h", breakable=False)
    enc.col, enc.row = 3, 1
    for row in range(1, 11):
        enc.goto_row(row, breakable=False)
    enc.raw(f"{ESC}[40m", breakable=False)
    enc.bg = 0
    rows = sorted({r for r, _ in cells})
    for row in range(11, 26):
        if row in rows:
            enc.draw_row(row, {c: v for (r, c), v in cells.items() if r == row})
        else:
            enc.goto_row(row)
    enc.reset()
    enc.raw(f"{ESC}[255D", breakable=False)
    return cut_lines(enc.tokens, 22, 52, 80, others=3)


# ---------------------------------------------------------------------------------------
# The farewell screen: thanks in block letters over a night river, in blues and cyans.

FAREWELL_LETTERS = {
    "T": ["###########", "    ###    ", "    ###    ", "    ###    ", "    ###    ",
          "    ###    ", "    ###    "],
    "H": ["###     ###", "###     ###", "###     ###", "###########", "###     ###",
          "###     ###", "###     ###"],
    "A": ["  v######v  ", " ###    ### ", "###      ###", "############", "###      ###",
          "###      ###", "###      ###"],
    "N": ["###v     ###", "####v    ###", "###^#v   ###", "### ^#v  ###", "###  ^#v ###",
          "###   ^#v###", "###    ^####"],
    "K": ["###   v###^", "###  v##^  ", "### v##^   ", "######     ", "### ^##v   ",
          "###  ^##v  ", "###   ^###v"],
    "S": [" v#########", "###        ", "###        ", " ^#######v ", "        ###",
          "        ###", "#########^ "],
}


def farewell_cells():
    screen = [[(BLANK, GREY)] * 80 for _ in range(25)]
    for r in range(22, 25):
        screen[r] = [(BLANK, WHITE)] * 80

    def put(row, col, ch, attr):  # 1-based
        screen[row - 1][col - 1] = (ord(ch) if isinstance(ch, str) else ch, attr)

    # Stars over everything.
    for (r, c, ch, a) in ((1, 4, SMALL_DOT, GREY), (1, 23, DOT, DGREY), (1, 41, SMALL_DOT, WHITE),
                          (1, 58, DOT, GREY), (1, 77, SMALL_DOT, DGREY), (10, 3, DOT, DGREY),
                          (11, 76, SMALL_DOT, GREY), (13, 9, SMALL_DOT, DGREY),
                          (14, 30, DOT, GREY), (13, 47, SMALL_DOT, DGREY), (15, 12, SQUARE, DGREY),
                          (16, 39, SMALL_DOT, WHITE), (14, 70, SMALL_DOT, DGREY)):
        put(r, c, ch, a)
    # THANKS, white at the top through cyan to blue, with its shadow.
    tones = [WHITE, LCYAN, LCYAN, CYAN, LBLUE, LBLUE, BLUE]
    word, gap = "THANKS", 1
    width = sum(len(FAREWELL_LETTERS[c][0]) for c in word) + gap * (len(word) - 1) + 1
    col = (80 - width) // 2 + 1
    face = set()
    for letter in word:
        shape = FAREWELL_LETTERS[letter]
        for r, line in enumerate(shape):
            for i, m in enumerate(line):
                if m in MASK_CHARS:
                    put(2 + r, col + i, MASK_CHARS[m], tones[r])
                    face.add((2 + r, col + i))
        col += len(shape[0]) + gap
    for (r, c) in sorted(face):
        if (r + 1, c + 1) not in face and screen[r][c][0] == BLANK:
            put(r + 1, c + 1, LIGHT, DGREY)
    # The message under it.
    lines = [("for reading this issue", WHITE),
             ("see you on the river bank, when the next one is out", GREY)]
    for i, (text, attr) in enumerate(lines):
        start = (80 - len(text)) // 2 + 1
        for k, ch in enumerate(text):
            put(11 + i, start + k, ch, attr)
    # The moon over the river, and its light on the water.
    moon_col, moon_rows = 60, ["  v###v  ", " ####### ", " ^#####^ "]
    for r, row in enumerate(moon_rows):
        for i, m in enumerate(row):
            if m in MASK_CHARS:
                put(14 + r, moon_col + i, MASK_CHARS[m], WHITE if r == 0 or i < 5 else LCYAN)
    for c in range(1, 81):  # the far bank, a dark line of trees
        k = (c * 5) % 9
        put(17, c, LOWER if k < 6 else FULL, BLUE)
    import random
    rng = random.Random(1995)
    for r in range(18, 22):
        c = rng.randint(1, 6)
        while c <= 80:
            length = rng.randint(2, 3 + 2 * (r - 18))
            attr = rng.choice([BLUE, BLUE, LBLUE, CYAN] if r > 18 else [BLUE, DGREY])
            for k in range(length):
                if c + k <= 80:
                    put(r, c + k, LOWER if r % 2 else UPPER, attr)
            c += length + rng.randint(4, 12)
        half = 4 - (r - 18)  # the moon's light narrows toward the bank
        for k in range(-half, half + 1):
            if (k + r) % 3:
                put(r, moon_col + 4 + k, UPPER if r % 2 == 0 else LOWER,
                    WHITE if abs(k) <= 1 else LCYAN)
    for c in range(1, 81):
        put(22, c, [LIGHT, MEDIUM, DARK, MEDIUM][c % 4] if c % 2 else LIGHT,
            BLUE if c % 2 else DGREY)
    return screen


def write_bin(path, screen):
    with open(path, "wb") as f:
        for row in screen:
            for ch, attr in row:
                f.write(bytes([ch, attr]))


# ---------------------------------------------------------------------------------------
# The logo: the name in two reds on black, within rows 6 to 137 and columns 11 to 232.

LOGO_DARK, LOGO_BRIGHT = 70, 249


SMALL_FONT = {  # 5x7 capitals for the caption
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    " ": ["00000"] * 7,
}


def logo_pixels():
    pixels = bytearray(320 * 200)
    left, top, right, bottom = 11, 6, 232, 137
    depth = 5  # the extrusion, down and to the right
    word = "RIVEX"
    cols = word_width(word)
    masks = [""] * 7
    for i, letter in enumerate(word):
        for r in range(7):
            masks[r] += LETTERS[letter][r] + ("  " if i < len(word) - 1 else "")
    slant = 0.22
    letter_h = 84
    cell_w = (right - left - depth - slant * letter_h) / cols
    cell_h = letter_h / 7

    def face(x, y):
        """Whether pixel (x, y) lies on the face of a letter."""
        fy_all = (y - top) / cell_h
        if not 0 <= fy_all < 7:
            return False
        fx_all = (x - left - slant * (top + letter_h - 1 - y)) / cell_w
        if not 0 <= fx_all < cols:
            return False
        ri, ci = int(fy_all), int(fx_all)
        fx, fy = fx_all - ci, fy_all - ri
        m = masks[ri][ci]
        return (m == "#" or (m == "^" and fy < 0.5) or (m == "v" and fy >= 0.5)
                or (m == "[" and fx < 0.5) or (m == "]" and fx >= 0.5))

    on_face = {(x, y) for y in range(top, top + letter_h) for x in range(left, right + 1)
               if face(x, y)}
    # cut lines across the lower half, thicker toward the base: the chrome look
    def cut(y):
        k = y - top
        return any(a <= k < a + w for a, w in ((46, 1), (56, 2), (66, 3), (76, 4)))

    for (x, y) in on_face:
        for d in range(1, depth + 1):
            at = (x + d, y + d)
            if at not in on_face and at[0] <= right:
                pixels[320 * at[1] + at[0]] = LOGO_DARK
    for (x, y) in on_face:
        pixels[320 * y + x] = 0 if cut(y) else LOGO_BRIGHT
    # the rule under the name, edge to edge of the box
    for x in range(left, right + 1):
        for y in (top + letter_h + depth + 8, top + letter_h + depth + 9):
            pixels[320 * y + x] = LOGO_BRIGHT
        pixels[320 * (top + letter_h + depth + 11) + x] = LOGO_DARK
    # the caption, in the darker red, ending on the box's bottom row
    caption = "DISKMAG READER"
    scale_x, scale_y = 2, 2
    width = len(caption) * 6 * scale_x - scale_x
    x0 = right - width + 1
    y0 = bottom - 7 * scale_y + 1
    for i, ch in enumerate(caption):
        for r, row in enumerate(SMALL_FONT[ch]):
            for c, bit in enumerate(row):
                if bit == "1":
                    for dy in range(scale_y):
                        for dx in range(scale_x):
                            x = x0 + (i * 6 + c) * scale_x + dx
                            pixels[320 * (y0 + r * scale_y + dy) + x] = LOGO_DARK
    return pixels


def logo_palette():
    palette = [(0, 0, 0)] * 256
    palette[LOGO_DARK] = (38, 0, 0)
    palette[LOGO_BRIGHT] = (63, 0, 0)
    return palette


def write_bmp(path, pixels, palette):
    width, height = 320, 200
    table = b"".join(bytes([round(b * 255 / 63), round(g * 255 / 63), round(r * 255 / 63), 0])
                     for r, g, b in palette)
    rows = b"".join(bytes(pixels[320 * y:320 * (y + 1)]) for y in range(height - 1, -1, -1))
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows), 2835, 2835, 256,
                       0)
    with open(path, "wb") as f:
        f.write(header + info + table + rows)


# ---------------------------------------------------------------------------------------

def write_ans(path, lines):
    with open(path, "wb") as f:
        for line in lines:
            f.write(line.encode("latin-1") + b"\r\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "assets")
    os.makedirs(out, exist_ok=True)
    lines = encode_issue(issue_drawing())
    write_ans(os.path.join(out, "issue_art.ans"), lines)
    print("issue art:", len(lines), "lines,", sum(map(len, lines)), "characters,",
          min(map(len, lines)), "to", max(map(len, lines)))
    lines = encode_article(article_drawing())
    write_ans(os.path.join(out, "article_art.ans"), lines)
    print("article art:", len(lines), "lines,", sum(map(len, lines)), "characters,",
          min(map(len, lines)), "to", max(map(len, lines)))
    write_bin(os.path.join(out, "farewell.bin"), farewell_cells())
    write_bmp(os.path.join(out, "logo.bmp"), logo_pixels(), logo_palette())


if __name__ == "__main__":
    main()
