#!/usr/bin/env python3
"""Renders the built-in assets to PNG files, to look at them while drawing.

  tools/art_preview.py --font FONT.psf.gz --ans assets/issue_art.ans issue.png
  tools/art_preview.py --font FONT.psf.gz --ans assets/article_art.ans article.png
  tools/art_preview.py --font FONT.psf.gz --bin assets/farewell.bin farewell.png
  tools/art_preview.py --bmp assets/logo.bmp logo.png

The title art is drawn on a cleared 80x25 screen by a small model of the console driver
(the cursor wraps at once in the last column, a line feed on the bottom row scrolls, every
art line is followed by a carriage return and a line feed). FONT is any 8x16 PSF console
font with a Unicode table.
"""
import argparse
import gzip
import struct
import zlib

EGA = [(0, 0, 0), (0, 0, 42), (0, 42, 0), (0, 42, 42), (42, 0, 0), (42, 0, 42), (42, 21, 0),
       (42, 42, 42), (21, 21, 21), (21, 21, 63), (21, 63, 21), (21, 63, 63), (63, 21, 21),
       (63, 21, 63), (63, 63, 21), (63, 63, 63)]
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def expand(v):
    return (v * 255 + 31) // 63


def write_png(path, width, height, rgb_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgb_rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def load_font(path):
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    assert data[:2] == b"\x36\x04", "only PSF1 fonts are read"
    mode, height = data[2], data[3]
    count = 512 if mode & 1 else 256
    glyphs = [data[4 + i * height:4 + (i + 1) * height] for i in range(count)]
    table = {}
    pos = 4 + count * height
    for i in range(count):
        while True:
            (u,) = struct.unpack_from("<H", data, pos)
            pos += 2
            if u == 0xFFFF:
                break
            if u != 0xFFFE:
                table.setdefault(u, i)
    font = []
    for code in range(256):
        ch = bytes([code]).decode("cp437") if code >= 32 else " "
        font.append(glyphs[table.get(ord(ch), table.get(ord("?"), 0))])
    for code, glyph in block_glyphs(height).items():
        font[code] = glyph
    return font, height


def block_glyphs(height):
    """The shades, blocks, squares and dots drawn exactly, whatever the font has."""
    half = height // 2

    def rows(f):
        return bytes(sum(1 << (7 - x) for x in range(8) if f(x, y)) for y in range(height))

    return {
        176: rows(lambda x, y: (x + 2 * (y % 4 == 2)) % 4 == 0 and y % 2 == 0),
        177: rows(lambda x, y: (x + y) % 2 == 0),
        178: rows(lambda x, y: not ((x + 2 * (y % 4 == 2)) % 4 == 0 and y % 2 == 0)),
        219: rows(lambda x, y: True),
        220: rows(lambda x, y: y >= half),
        221: rows(lambda x, y: x < 4),
        222: rows(lambda x, y: x >= 4),
        223: rows(lambda x, y: y < half),
        249: rows(lambda x, y: 3 <= x <= 4 and half - 1 <= y <= half),
        250: rows(lambda x, y: x == 3 and y == half),
        254: rows(lambda x, y: 1 <= x <= 6 and height // 4 <= y < height - height // 4),
    }


class Screen:
    """80x25 cells and the console driver's cursor, wrap, scroll and sequences."""

    def __init__(self):
        self.cells = [[(32, 7)] * 80 for _ in range(25)]
        self.col, self.row, self.attr = 0, 24, 7
        self.prev, self.in_seq, self.params = 0, False, ""
        self.saved = (0, 0)

    def scroll(self):
        self.cells = self.cells[1:] + [[(32, self.attr)] * 80]

    def put(self, ch):
        self.cells[self.row][self.col] = (ch, self.attr)
        if self.col < 79:
            self.col += 1
        elif self.row < 24:
            self.col, self.row = 0, self.row + 1
        else:
            self.scroll()
            self.col = 0

    def clear(self):
        self.cells = [[(32, self.attr)] * 80 for _ in range(25)]
        self.col, self.row = 0, 0

    def next_param(self):
        if not self.params:
            return 0
        head, _, rest = self.params.partition(";")
        self.params = rest
        try:
            return int(head)
        except ValueError:
            return 0

    def command(self, final):
        n = self.next_param()
        if final == "A":
            self.row = max(0, self.row - max(1, n) % 256)
        elif final == "B":
            self.row = min(24, self.row + max(1, n) % 256)
        elif final == "C":
            self.col = min(79, self.col + max(1, n) % 256)
        elif final == "D":
            self.col = max(0, self.col - max(1, n) % 256)
        elif final in "HF":
            row, col = max(1, n), max(1, self.next_param())
            if row <= 25 and col <= 80:
                self.row, self.col = row - 1, col - 1
        elif final == "J" and n == 2:
            self.clear()
        elif final == "s":
            self.saved = (self.col + 1, self.row + 1)
        elif final == "u" and self.saved[0] > 0:
            self.col, self.row = self.saved[0] - 1, self.saved[1] - 1
        elif final == "m":
            self.params = str(n) + (";" + self.params if self.params else "")
            while self.params:
                v = self.next_param() % 256
                if v == 0:
                    self.attr = 7
                elif v == 1:
                    self.attr |= 8
                elif 30 <= v <= 37:
                    self.attr = (self.attr & 0xF8) | ANSI_TO_PC[v - 30]
                elif 40 <= v <= 47:
                    self.attr = (self.attr & 0x8F) | (ANSI_TO_PC[v - 40] << 4)

    def feed(self, ch):
        if self.in_seq:
            if chr(ch) in "ABCDFHJKmsu":
                self.command(chr(ch))
                self.in_seq = False
            elif chr(ch) in "0123456789;":
                self.params += chr(ch)
            else:
                self.in_seq = False
        elif ch == 13:
            self.col = 0
        elif ch == 10:
            if self.row < 24:
                self.row += 1
            else:
                self.scroll()
        elif ch == 27:
            pass
        elif self.prev == 27 and ch == ord("["):
            self.in_seq, self.params = True, ""
        else:
            self.put(ch)
        self.prev = ch


def render_text(cells, font, height, dac=EGA):
    rows = []
    for r in range(25):
        for y in range(height):
            row = []
            for c in range(80):
                ch, attr = cells[r][c]
                bits = font[ch][y]
                fg, bg = dac[attr & 15], dac[(attr >> 4) & 7]
                for x in range(9):
                    on = (bits >> (7 - x)) & 1 if x < 8 else (bits & 1 if 0xC0 <= ch <= 0xDF else 0)
                    row.extend(expand(v) for v in (fg if on else bg))
            rows.append(row)
    return 720, 25 * height, rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--font")
    ap.add_argument("--ans")
    ap.add_argument("--bin")
    ap.add_argument("--bmp")
    ap.add_argument("out")
    a = ap.parse_args()
    if a.bmp:
        data = open(a.bmp, "rb").read()
        offset, = struct.unpack_from("<I", data, 10)
        header, width, height = struct.unpack_from("<Iii", data, 14)
        pal = [data[14 + header + 4 * i:14 + header + 4 * i + 3][::-1] for i in range(256)]
        rows = []
        for y in range(abs(height)):
            src = (abs(height) - 1 - y) if height > 0 else y
            line = data[offset + src * width:offset + (src + 1) * width]
            row = []
            for p in line:
                row.extend(pal[p] * 2)
            rows.append(row)
            rows.append(row)
        write_png(a.out, 2 * width, 2 * abs(height), rows)
        return
    font, height = load_font(a.font)
    if a.bin:
        data = open(a.bin, "rb").read()
        cells = [[(data[2 * (r * 80 + c)], data[2 * (r * 80 + c) + 1]) for c in range(80)]
                 for r in range(25)]
    else:
        screen = Screen()
        screen.clear()
        for line in open(a.ans, "rb").read().split(b"\n"):
            if line.endswith(b"\r"):
                line = line[:-1]
            if not line:
                continue
            for ch in line + b"\r\n":
                screen.feed(ch)
        cells = screen.cells
        print(f"cursor column {screen.col + 1} row {screen.row + 1} attribute {screen.attr}")
    width, h, rows = render_text(cells, font, height)
    write_png(a.out, width, h, rows)


if __name__ == "__main__":
    main()
