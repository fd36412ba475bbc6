"""Turns a drawing of coloured cells into the title art's ANSI lines.

A drawing is a dict {(row, column): (char, fg, bg)} with 1-based screen rows and columns,
char a code page 437 byte, fg a text colour 0-15 and bg a background colour 0-7. The
encoder draws it row by row (each row placed with ESC [row;1H, gaps passed over with
ESC [nC, colours set with the fewest SGR codes), then cuts the stream into lines that a
write-line call can carry: every line break either saves and restores the cursor around
the line end (ESC [s ... ESC [u), or falls before an ESC [row;1H, or (on the bottom row)
ends with ESC [A so that the line feed only returns to the same row.
"""

ESC = "\x1b"
PC_TO_ANSI = {0: 0, 4: 1, 2: 2, 6: 3, 1: 4, 5: 5, 3: 6, 7: 7}
BLANK, FULL = 32, 219


class Token:
    def __init__(self, text, kind, col, row, breakable=True):
        self.text, self.kind = text, kind
        self.col, self.row = col, row  # the cursor after the token, 1-based
        self.breakable = breakable  # a line may end right before this token


class Encoder:
    def __init__(self, fg_codes, bg_colours, skip_range):
        self.fg_codes = fg_codes  # PC colours 0-7 that a 3x code may select
        self.bg_colours = bg_colours
        self.skip_lo, self.skip_hi = skip_range
        self.tokens = []
        self.fg, self.bright, self.bg = None, None, 0
        self.col, self.row = 1, 1

    def emit(self, text, kind, breakable=True):
        self.tokens.append(Token(text, kind, self.col, self.row, breakable))

    def raw(self, text, breakable=True):
        self.emit(text, "raw", breakable)

    def sgr_codes(self, fg, bright, bg):
        """The shortest list of codes that sets what the cell needs (None: any value)."""
        options = []
        if not (bright is False and self.bright is not False):
            codes = []
            if bright and not self.bright:
                codes.append("1")
            if fg is not None and fg != self.fg:
                codes.append(str(30 + PC_TO_ANSI[fg]))
            if bg is not None and bg != self.bg:
                codes.append(str(40 + PC_TO_ANSI[bg]))
            options.append((codes, fg if fg is not None else self.fg,
                            self.bright if bright is None else bright,
                            bg if bg is not None else self.bg))
        codes = ["0"]
        if bright:
            codes.append("1")
        if fg is not None and fg != 7:
            codes.append(str(30 + PC_TO_ANSI[fg]))
        if bg is not None and bg != 0:
            codes.append(str(40 + PC_TO_ANSI[bg]))
        options.append((codes, 7 if fg is None else fg, bool(bright), 0 if bg is None else bg))
        return min(options, key=lambda o: len(";".join(o[0])) if o[0] else -1)

    def set_colour(self, fg, bright, bg):
        codes, self.fg, self.bright, self.bg = self.sgr_codes(fg, bright, bg)
        if codes:
            self.emit(f"{ESC}[{';'.join(codes)}m", "sgr")

    def reset(self):
        self.fg, self.bright, self.bg = 7, False, 0
        self.emit(f"{ESC}[0m", "sgr", breakable=False)

    def goto_row(self, row, breakable=True):
        self.col, self.row = 1, row
        self.emit(f"{ESC}[{row};1H", "pos", breakable)

    def skip(self, n):
        while n > 0:
            step = min(n, self.skip_hi)
            if 0 < n - step < self.skip_lo:
                step = n - self.skip_lo
            self.col += step
            self.emit(f"{ESC}[{step}C", "skip")
            n -= step

    def put(self, ch, fg, bg):
        if ch != FULL and bg not in self.bg_colours:
            raise SystemExit(f"background {bg} is not one this art may use")
        if ch != BLANK and fg & 7 not in self.fg_codes:
            raise SystemExit(f"foreground {fg} is not one this art may use")
        bright = fg >= 8
        need_fg = None if ch == BLANK else fg & 7
        need_bright = None if ch == BLANK else bright
        need_bg = None if ch == FULL else bg
        self.set_colour(need_fg, need_bright, need_bg)
        if self.col < 80:
            self.col += 1
        else:
            self.col, self.row = 1, self.row + 1
        self.emit(chr(ch), "char")

    def draw_row(self, row, cells):
        """cells: {column: (char, fg, bg)} for one row."""
        self.goto_row(row)
        col = 1
        for c in sorted(cells):
            gap = c - col
            if gap > 0:
                if gap < self.skip_lo or (gap <= 2 and self.bg == 0):
                    for _ in range(gap):
                        self.put(BLANK, 7, 0)
                else:
                    self.skip(gap)
            self.put(*cells[c])
            col = c + 1


def cut_lines(tokens, count, lo, hi, others, bottom_row=25):
    """Cuts the tokens into `count` lines of lo..hi characters, with exactly `others`
    breaks that are not a save/restore pair (a break before ESC [row;1H, or ESC [A on the
    bottom row), keeping the lines' lengths close to one another."""
    n = len(tokens)
    pre = [0]
    for t in tokens:
        pre.append(pre[-1] + len(t.text))
    save, restore, up = f"{ESC}[s", f"{ESC}[u", f"{ESC}[A"

    def break_kinds(b):
        """How a line may end before token b: (kind, suffix, prefix of the next line)."""
        if b <= 0 or b >= n or not tokens[b].breakable:
            return []
        t = tokens[b - 1]
        if t.row < bottom_row:
            kinds = [("su", save, restore)]
            if tokens[b].kind == "pos":
                kinds.append(("pos", "", ""))
            return kinds
        if tokens[b].kind != "pos" and t.col - 1 >= 2:
            return [("up", up, f"{ESC}[{t.col - 1}C")]
        return []

    target = (pre[-1] + 6 * (count - 1 - others)) / count
    # state: (boundary, lines so far, other breaks so far, prefix length of the next line)
    best = {(0, 0, 0, 0): (0.0, None, None)}
    frontier = [(0, 0, 0, 0)]
    for lines in range(count):
        reached = {}
        last = lines == count - 1
        for state in frontier:
            b, _, used, plen = state
            cost0 = best[state][0]
            for e in range(b + 1, n + 1):
                body = pre[e] - pre[b] + plen
                if body > hi:
                    break
                if last:
                    if e == n and body >= lo and used == others:
                        key = (n, count, used, 0)
                        c = cost0 + (body - target) ** 2
                        if key not in best or c < best[key][0]:
                            best[key] = (c, state, None)
                    continue
                for kind in break_kinds(e):
                    length = body + len(kind[1])
                    u = used + (kind[0] != "su")
                    if not lo <= length <= hi or u > others:
                        continue
                    key = (e, lines + 1, u, len(kind[2]))
                    c = cost0 + (length - target) ** 2
                    if key not in best or c < best[key][0]:
                        best[key] = (c, state, kind)
                        reached[key] = True
        frontier = list(reached)
    state = (n, count, others, 0)
    if state not in best:
        raise SystemExit(f"no way to cut {pre[-1]} characters into {count} lines")
    path = []
    while best[state][1] is not None:
        _, prev, kind = best[state]
        path.append((prev[0], state[0], kind))
        state = prev
    path.reverse()
    lines, prefix = [], ""
    for b, e, kind in path:  # kind: how the line ends; None for the last line
        text = prefix + "".join(t.text for t in tokens[b:e])
        if kind is None:
            lines.append(text)
        else:
            lines.append(text + kind[1])
            prefix = kind[2]
    return lines
