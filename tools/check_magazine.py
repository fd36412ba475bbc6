#!/usr/bin/env python3
"""Checks the issues of a magazine directory the way Rivex reads them.

Usage: tools/check_magazine.py [DIR]    (DIR defaults to examples/ of this repo)
       tools/check_magazine.py --self-test

For every issue file (ZYRAN.0??) it prints the catalogue description, the title,
and each article's START and END line numbers and line count, and it flags what
would show wrongly: articles without both markers, marker numbers outside 1..100,
markers set by lines of text, lines wider than the screen, contents lines the
menu cuts, lines that do not end in CR LF, and contents lines that do not match
the articles. Exit status 0 when every issue is clean, 1 otherwise.
"""

import os
import sys

CR, LF, EOF_MARK = 13, 10, 26
ISSUE_LINE_CAPACITY = 255
CONTENTS_LINE_CAPACITY = 80
DESCRIPTION_CAPACITY = 60
TITLE_CAPACITY = 30
SCREEN_COLUMNS = 80
MAX_ARTICLE = 100
MAX_ARTICLE_LINES = 5000
HEAP_BYTES = 100_000
MAX_CONTENTS_LINES = 100


def read_text_lines(data, capacity):
    """Lines as the reader gets them: a line ends at CR, an LF right after the CR
    belongs to the line end, byte 26 ends the text, and only the first `capacity`
    bytes of a line are kept. Also returns, per line, its full bytes and how it ended."""
    lines, raw, ends = [], [], []
    pos, size = 0, len(data)
    while pos < size and data[pos] != EOF_MARK:
        start = pos
        while pos < size and data[pos] not in (CR, EOF_MARK):
            pos += 1
        whole = data[start:pos]
        if pos < size and data[pos] == CR:
            pos += 1
            if pos < size and data[pos] == LF:
                pos += 1
                ends.append("CRLF")
            else:
                ends.append("CR")
        else:
            ends.append("EOF" if pos >= size else "ctrl-Z")
        lines.append(whole[:capacity])
        raw.append(whole)
    return lines, raw, ends


def read_number(text):
    """The number syntax of the reader: leading blanks, an optional sign, then decimal
    digits or "$" and hex digits, and nothing after. None when the text is no number."""
    i = 0
    while i < len(text) and text[i] == 32:
        i += 1
    sign = 1
    if i < len(text) and text[i] in b"+-":
        sign = -1 if text[i] == ord("-") else 1
        i += 1
    digits, base = text[i:], 10
    if digits[:1] == b"$":
        digits, base = digits[1:], 16
    allowed = b"0123456789abcdefABCDEF" if base == 16 else b"0123456789"
    if not digits or any(c not in allowed for c in digits):
        return None
    value = sign * int(digits.decode("ascii"), base)
    if not -(2**31) <= value < 2**31:
        return None
    return value


def upper_copy(text):
    return bytes(c - 32 if 97 <= c <= 122 else c for c in text)


def trim_leading(text):
    return text.lstrip(b" ")


def catalogue_description(lines):
    """The description the issue menu shows, and the 1-based line it came from."""
    for number, line in enumerate(lines, 1):
        p = upper_copy(line).find(b"%ISSUE_ID")
        if p < 0:
            continue
        rest = line[p + 9 :]
        cut = rest.find(b"%")
        if cut >= 0:
            rest = rest[:cut]
        return trim_leading(rest), number
    return None, None


def issue_title(lines):
    """The pager's title: from the first line holding "%ISSUE" in capitals."""
    for number, line in enumerate(lines, 1):
        if b"%ISSUE" not in line:
            continue
        p = upper_copy(line).find(b"%ISSUE") + 1
        rest = line[p + 6 :]
        cut = rest.find(b"%")
        if cut >= 0:
            rest = rest[:cut] + rest[cut + 1 :]
        return trim_leading(rest), number
    return None, None


def marker_rule(line, keyword, limit):
    """One marker rule: (number or None, the line as the rule leaves it)."""
    p = line.find(keyword) + 1
    if p == 0:
        return None, line
    q = line.find(b";") + 1
    if q > p + limit:
        return None, line
    rest = line[p + len(keyword) :]
    cut = rest.find(b";")
    if cut >= 0:
        rest = rest[:cut]
    number = read_number(rest)
    return (number if number else None), rest


def marker_pass(lines):
    """Every marker the reader sets, in file order: (line number, kind, number)."""
    events = []
    for number, line in enumerate(lines, 1):
        if not line:
            continue
        start, left = marker_rule(line, b"START", 9)
        end, _ = marker_rule(left, b"END", 6)
        if start is not None:
            events.append((number, "START", start))
        if end is not None:
            events.append((number, "END", end))
    return events


def coded_scan(text):
    """(visible characters, colour codes, tildes shown as text) as the colour-code writer
    draws the text."""
    visible = codes = tildes = i = 0
    while i < len(text):
        if text[i] == ord("~"):
            value = read_number(text[i + 1 : i + 3])
            if value is not None and 0 <= value <= 15:
                codes += 1
                i += 3
                continue
            tildes += 1
        visible += 1
        i += 1
    return visible, codes, tildes


def issue_number(file_name):
    """The number the issue menu takes from a file name: up to three characters after the
    first dot, read as a decimal number, 0 when they are none."""
    dot = file_name.find(".")
    text = file_name[dot + 1 : dot + 4].encode("ascii", "replace") if dot >= 0 else b""
    value = read_number(text) if b"$" not in text else None
    return value or 0


def file_names(n):
    digits = str(n)
    lead = "00" if n <= 9 else "0"
    return "ZYRAN." + lead + digits, "ZYRAN_C." + lead + digits


def matches_issue_pattern(name):
    """The directory search for "ZYRAN.0??": base ZYRAN, extension 0 and at most two more."""
    upper = name.upper()
    if not upper.startswith("ZYRAN."):
        return False
    extension = upper[6:]
    return 1 <= len(extension) <= 3 and extension[0] == "0" and "." not in extension


def show(text):
    """The text as the screen shows it, control bytes written as escapes."""
    return "".join(f"\\x{c:02x}" if c < 32 else bytes([c]).decode("cp437") for c in text)


def line_end_flags(kind, raw, ends):
    flags = []
    for number, (whole, end) in enumerate(zip(raw, ends), 1):
        if end != "CRLF":
            flags.append(f"{kind} line {number}: ends with {end}, not CR LF")
        if LF in whole:
            flags.append(f"{kind} line {number}: holds an LF without its CR")
        controls = sorted({c for c in whole if c < 32 and c != LF})
        if controls:
            flags.append(f"{kind} line {number}: control bytes {controls}")
    return flags


def check_issue(directory, name, out):
    flags = []
    with open(os.path.join(directory, name), "rb") as f:
        data = f.read()
    if EOF_MARK in data:
        flags.append(f"byte 26 at offset {data.index(EOF_MARK)} ends the text there")
    lines, raw, ends = read_text_lines(data, ISSUE_LINE_CAPACITY)
    flags += line_end_flags("issue", raw, ends)

    number = issue_number(name)
    issue_name, contents_name = file_names(number)
    out.append(f"{name}  (issue {number}, contents {contents_name})")
    if issue_name != name.upper():
        flags.append(f"the menu opens issue {number}, that is {issue_name}, not this file")

    description, where = catalogue_description(lines)
    if description is None:
        flags.append('no "%ISSUE_ID" line: the menu shows no description')
    else:
        out.append(f'  description (line {where}): "{show(description[:DESCRIPTION_CAPACITY])}"')
        if len(description) > DESCRIPTION_CAPACITY:
            flags.append(f"description is {len(description)} characters, cut to 60")
    title, where = issue_title(lines)
    if title is None:
        flags.append(f'no "%ISSUE" line: the pager shows {issue_name} as the title')
    else:
        out.append(f'  title (line {where}): "{show(title[:TITLE_CAPACITY])}"')
        if b"%ISSUE_ID" in lines[where - 1]:
            flags.append('the title is taken from the "%ISSUE_ID" line')
        if len(title) > TITLE_CAPACITY:
            flags.append(f"title is {len(title)} characters, cut to 30")

    contents = []
    contents_path = os.path.join(directory, contents_name)
    if not os.path.exists(contents_path):
        flags.append(f"contents file {contents_name} is missing")
    else:
        with open(contents_path, "rb") as f:
            cdata = f.read()
        if EOF_MARK in cdata:
            flags.append(f"{contents_name}: byte 26 ends the text early")
        contents, craw, cends = read_text_lines(cdata, CONTENTS_LINE_CAPACITY)
        flags += line_end_flags("contents", craw, cends)
        for k, whole in enumerate(craw, 1):
            if len(whole) > CONTENTS_LINE_CAPACITY:
                flags.append(f"contents line {k} is {len(whole)} characters, cut to 80")
            if b"~" in whole:
                flags.append(f"contents line {k}: the menu shows its ~ as typed")
        if len(contents) > MAX_CONTENTS_LINES:
            flags.append(f"{len(contents)} contents lines, the menu holds 100")

    events = marker_pass(lines)
    starts, ends_at = {}, {}
    for line_no, kind, value in events:
        table = starts if kind == "START" else ends_at
        if not 1 <= value <= MAX_ARTICLE:
            flags.append(f"line {line_no}: {kind} marker for {value}, outside 1..100")
            continue
        if value in table:
            flags.append(f"line {line_no}: second {kind} {value}, replaces line {table[value]}")
        table[value] = line_no
        if lines[line_no - 1] != f"{kind} {value};".encode("ascii"):
            flags.append(f'line {line_no}: text sets {kind} {value}: "{show(lines[line_no - 1])}"')

    articles = sorted(set(starts) | set(ends_at) | set(range(1, len(contents) + 1)))
    spans = {}
    out.append("  article  START    END  lines  bytes  contents")
    for k in articles:
        s, e = starts.get(k, -1), ends_at.get(k, -1)
        if s < 1 and e >= 1:
            first, count = 1, e
        else:
            first, count = s + 1, max(0, e - s - 1)
        body = lines[first - 1 : first - 1 + count]
        size = sum(len(line) + 1 for line in body)
        entry = show(contents[k - 1]).rstrip() if k <= len(contents) else "(no contents line)"
        out.append(f"  {k:7}  {s:5}  {e:5}  {count:5}  {size:5}  {entry[:40]}")
        if s < 1 or e < 1:
            missing = "both markers" if s < 1 and e < 1 else "START" if s < 1 else "END"
            flags.append(f"article {k} lacks {missing}")
        elif count == 0:
            flags.append(f"article {k} is empty (START {s}, END {e})")
        if k > len(contents):
            flags.append(f"article {k} has no contents line")
        if count > MAX_ARTICLE_LINES:
            flags.append(f"article {k} has {count} lines, more than 5000")
        if size > HEAP_BYTES:
            flags.append(f"article {k} needs {size} bytes of line copies, more than the heap")
        if s >= 1 and e > s:
            spans[k] = (s, e)
        for offset, line in enumerate(body):
            visible, _, _ = coded_scan(line)
            if visible > SCREEN_COLUMNS:
                flags.append(f"line {first + offset} (article {k}): {visible} visible characters")
            if len(raw[first - 1 + offset]) > ISSUE_LINE_CAPACITY:
                flags.append(f"line {first + offset} (article {k}): over 255 bytes, cut")
    for line_no, kind, value in events:
        for k, (s, e) in spans.items():
            if s < line_no < e:
                flags.append(f"line {line_no}: {kind} {value} stands inside article {k}")
    if os.path.exists(contents_path) and len(contents) != len(spans):
        flags.append(f"{len(contents)} contents lines but {len(spans)} articles")

    codes = tildes = 0
    for s, e in spans.values():
        for line in lines[s : e - 1]:
            _, c, t = coded_scan(line)
            codes, tildes = codes + c, tildes + t
    out.append(
        f"  {len(contents)} contents lines, {len(spans)} articles, "
        f"{codes} colour codes, {tildes} tildes shown as text"
    )
    for flag in flags:
        out.append(f"  FLAG {flag}")
    out.append("  clean" if not flags else f"  {len(flags)} flags")
    return not flags


SELF_TEST_MARKERS = [
    (b"START 12;", [("START", 12)]),
    (b"START 12 ;", []),
    (b"start 12;", []),
    (b"START 0;", []),
    (b"START  12;", [("START", 12)]),
    (b"START12;", [("START", 2)]),
    (b"START 100;", [("START", 100)]),
    (b"END 100;", []),
    (b"START 3; END 3;", [("START", 3)]),
    (b"END 4; START 5;", [("START", 5)]),
    (b"THE END 3", [("END", 3)]),
    (b"WEEKEND 3", [("END", 3)]),
    (b"The end 3", []),
    (b"#END", []),
    (b"START $0C;", [("START", 12)]),
    (b"START 9999999999;", []),
    (b"ST~07ART 1;", []),
]
SELF_TEST_SCAN = [  # text, visible characters, codes
    (b"~07Up/Dn~08\xc4~07to", 8, 3),
    (b"x~1", 1, 1),
    (b"~16x", 4, 0),
    (b"~-5", 3, 0),
    (b"~", 1, 0),
    (b"~~05x", 2, 1),
    (b"~ 7~+7~$7~$f", 0, 4),
    (b"~7a", 3, 0),
]


def self_test():
    failures = []
    for line, expected in SELF_TEST_MARKERS:
        got = [(kind, value) for _, kind, value in marker_pass([line])]
        if got != expected:
            failures.append(f"markers of {line!r}: {got}, expected {expected}")
    for text, visible, codes in SELF_TEST_SCAN:
        got = coded_scan(text)[:2]
        if got != (visible, codes):
            failures.append(f"scan of {text!r}: {got}, expected {(visible, codes)}")
    titles = [
        (b"%ISSUE 5 % Spring", b"5  Spring"),
        (b"%ISSUE_ID Spring issue%", b"ID Spring issue"),
        (b"%issue 5%", None),
    ]
    for line, expected in titles:
        if issue_title([line])[0] != expected:
            failures.append(f"title of {line!r}: {issue_title([line])[0]!r}")
    if catalogue_description([b"x", b"ab %issue_ID  Mixed Case %rest"])[0] != b"Mixed Case ":
        failures.append("description of a lower-case marker line")
    lines, _, ends = read_text_lines(b"a\r\nb\rc\n\r\nd\x1ae", 255)
    if lines != [b"a", b"b", b"c\n", b"d"] or ends != ["CRLF", "CR", "CRLF", "ctrl-Z"]:
        failures.append(f"line reading: {lines} {ends}")
    for name, number in (("ZYRAN.012", 12), ("ZYRAN.0AB", 0), ("ZYRAN.0", 0)):
        if issue_number(name) != number:
            failures.append(f"issue number of {name}: {issue_number(name)}")
    for failure in failures:
        print("FAIL", failure)
    print("self-test:", "passed" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    here = os.path.dirname(os.path.abspath(__file__))
    directory = argv[1] if len(argv) > 1 else os.path.join(here, "..", "examples")
    names = sorted(n for n in os.listdir(directory) if matches_issue_pattern(n))
    if not names:
        print(f"no issue files in {directory}")
        return 1
    out, clean = [], 0
    for name in names:
        clean += check_issue(directory, name, out)
        out.append("")
    out.append(f"{len(names)} issues, {clean} clean")
    print("\n".join(out))
    return 0 if clean == len(names) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
