#!/usr/bin/env bash
# build/rivex next to less -R, each in an 80x25 pseudo-terminal on the same 300-line
# article, in one run. Prints one "name: value" line each:
# - the bytes each writes for 20 presses of Down and for 5 of Page Down, their sum, and
#   build/rivex's over less's;
# - the median time from a key's bytes written to the pty to the last byte of the screen
#   change, over 30 presses each of Down, Page Down and Up in the pager (and Down in both
#   menus for build/rivex, set against less's Down). A frame of build/rivex ends with the end
#   of its synchronized update; for less the change ends with the last byte before a quiet
#   gap;
# - build/rivex's CPU time over 10 s of idle at the issue menu, and the wall time of one
#   Enter at the issue menu until the article menu has faded in.
# The pseudo-terminal answers the device attributes question, as terminals do (see
# bench/vs_link.sh for the same over slow and distant links).
#   bench/vs_less.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
rivex=$(cd "$build" && pwd)/rivex
[ -x "$rivex" ] || { echo "vs_less: no $rivex; build first" >&2; exit 1; }
command -v less >/dev/null || { echo "vs_less: less is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$rivex" "$work" <<'PY'
import fcntl, os, pty, select, signal, statistics, struct, sys, termios, time

rivex, work = sys.argv[1], sys.argv[2]
PRESSES = 30
QUIET = 0.08  # s without a byte: the screen change is over

# The article, with colour codes, made as bench/terminal_bytes makes it: the issue pair
# for build/rivex, and the same text with the codes as ANSI colours for less. A second
# issue and a second contents line give both menus somewhere to move.
words = ("the disk magazine issue reader of colour screen palette fades and a modem "
         "night board with art code").split()
seed = 7
def next_value(n):
    global seed
    seed = (seed * 1103515245 + 12345) % 2**32
    return (seed >> 16) % n
lines = []
for i in range(300):
    text = ""
    if i % 9 != 8:
        length = 20 + next_value(58)
        while len(text) < length:
            text += words[next_value(18)] + " "
        text = text[:length]
        if i % 10 == 0:
            text = "~14" + text + "~07"
    lines.append(text)
with open(os.path.join(work, "ZYRAN.001"), "wb") as f:
    body = "%ISSUE_ID Bench issue%\r\nSTART 1;\r\n" + "".join(l + "\r\n" for l in lines) + "END 1;\r\n"
    f.write(body.encode("ascii"))
with open(os.path.join(work, "ZYRAN_C.001"), "wb") as f:
    f.write(b"Feature            A long article to measure with             Bench\r\n"
            b"Notes              A second line for the menu to move to      Bench\r\n")
with open(os.path.join(work, "ZYRAN.002"), "wb") as f:
    f.write(b"%ISSUE_ID A second issue%\r\n")
ansi = {"~14": "\x1b[1;33m", "~07": "\x1b[0;37m"}
with open(os.path.join(work, "article.txt"), "w") as f:
    for l in lines:
        for code, sgr in ansi.items():
            l = l.replace(code, sgr)
        f.write(l + "\n")

def spawn(argv):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.environ.update(TERM="xterm-256color", LESSHISTFILE="-", LESS="")
        os.execvp(argv[0], argv)
    return pid, fd

END_UPDATE = b"\x1b[?2026l"

def read_until_quiet(fd, quiet, limit=15.0, at_least=0.0, frame_end=None):
    """Bytes read until nothing came for `quiet` s (not before `at_least` s), and when the
    last came; with `frame_end`, when the last chunk that held it came."""
    start = time.monotonic()
    count, last, tail, answer_tail = 0, None, b"", b""
    while True:
        now = time.monotonic()
        if now - start > limit:
            break
        r, _, _ = select.select([fd], [], [], quiet)
        if not r:
            if time.monotonic() - start >= at_least:
                break
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        got = time.monotonic()
        # As a terminal does, the device attributes question is answered at once.
        asked = answer_tail + data
        for _ in range(asked.count(b"\x1b[c")):
            os.write(fd, b"\x1b[?62;22c")
        answer_tail = asked[-2:]
        count += len(data)
        if frame_end is None:
            last = got
        else:
            seen = tail + data
            if frame_end in seen:
                last = got
            tail = seen[-(len(frame_end) - 1):]
    return count, last

def press(fd, keys, times):
    total = 0
    for _ in range(times):
        os.write(fd, keys)
        total += read_until_quiet(fd, QUIET)[0]
    return total

def latencies(fd, keys, times, frame_end=None, between=None):
    """Milliseconds from each key written to its screen change's last byte."""
    found = []
    for _ in range(times):
        sent = time.monotonic()
        os.write(fd, keys)
        count, last = read_until_quiet(fd, QUIET, frame_end=frame_end)
        if count and last is not None:
            found.append((last - sent) * 1000)
        if between:
            press(fd, between, 1)
    return found

def median(values):
    return statistics.median(values) if len(values) >= PRESSES else None

KEYS = {
    "less": {"down": b"\x1bOB", "up": b"\x1bOA", "pgdn": b"\x1b[6~", "pgup": b"\x1b[5~"},
    "rivex": {"down": b"\x1b[B", "up": b"\x1b[A", "pgdn": b"\x1b[6~", "pgup": b"\x1b[5~"},
}

def pager_figures(fd, keys, frame_end):
    """Bytes for 20 Down and 5 Page Down from the top; then the latencies of Up and Down
    (back and forth between lines 111 and 141) and of Page Down (three times ten pages
    from the top, the Page Ups between them not timed)."""
    figures = {"bytes_down": press(fd, keys["down"], 20),
               "bytes_pgdn": press(fd, keys["pgdn"], 5)}
    figures["up"] = latencies(fd, keys["up"], PRESSES, frame_end)
    figures["down"] = latencies(fd, keys["down"], PRESSES, frame_end)
    press(fd, keys["pgup"], 7)
    figures["pgdn"] = []
    for _ in range(3):
        figures["pgdn"] += latencies(fd, keys["pgdn"], 10, frame_end)
        press(fd, keys["pgup"], 10)
    return figures

def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

def end(pid, fd):
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    read_until_quiet(fd, 0.2, limit=3)
    os.waitpid(pid, 0)
    os.close(fd)

# less: it switches the cursor keys to application mode, so Down comes as ESC O B.
pid, fd = spawn(["less", "-R", "article.txt"])
read_until_quiet(fd, 0.5)
less = pager_figures(fd, KEYS["less"], None)
os.write(fd, b"q")
read_until_quiet(fd, 0.3, limit=3)
os.waitpid(pid, 0)
os.close(fd)

# build/rivex: the issue menu after its fades, idle, Down and Up in it; Enter, the same in
# the article menu; Enter into the pager.
keys = KEYS["rivex"]
rivex_figures, menu_down, enter_s = None, {}, None
pid, fd = spawn([rivex])
read_until_quiet(fd, 0.4, at_least=2.2)
before = cpu_seconds(pid)
read_until_quiet(fd, 10.0, limit=10.0, at_least=10.0)
idle_cpu = cpu_seconds(pid) - before
menu_down["issue"] = latencies(fd, keys["down"], PRESSES, END_UPDATE, between=keys["up"])
sent = time.monotonic()
os.write(fd, b"\r")
count, last = read_until_quiet(fd, 0.5, at_least=0.5)
if count:
    enter_s = last - sent
    menu_down["article"] = latencies(fd, keys["down"], PRESSES, END_UPDATE, between=keys["up"])
    os.write(fd, b"\r")
    if read_until_quiet(fd, 0.5, at_least=0.5)[0]:
        rivex_figures = pager_figures(fd, keys, END_UPDATE)
end(pid, fd)

def show(name, value, digits=2):
    print(f"{name}: " + ("n/a" if value is None else f"{value:.{digits}f}"))

def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b

r = rivex_figures or {}
for move in ("down", "pgdn", "up"):
    show(f"latency_{move}_ms", median(r.get(move, [])), 3)
show("latency_issue_menu_down_ms", median(menu_down.get("issue", [])), 3)
show("latency_article_menu_down_ms", median(menu_down.get("article", [])), 3)
for move in ("down", "pgdn", "up"):
    show(f"less_latency_{move}_ms", median(less[move]), 3)
for move in ("down", "pgdn", "up"):
    show(f"latency_{move}_ratio", ratio(median(r.get(move, [])), median(less[move])))
# less has no menus: a move in them is set against its own Down.
for menu in ("issue", "article"):
    show(f"latency_{menu}_menu_down_ratio",
         ratio(median(menu_down.get(menu, [])), median(less["down"])))
rivex_sum = r["bytes_down"] + r["bytes_pgdn"] if r else None
less_sum = less["bytes_down"] + less["bytes_pgdn"]
show("bytes_20_down", r.get("bytes_down"), 0)
show("bytes_5_pgdn", r.get("bytes_pgdn"), 0)
show("bytes_sum", rivex_sum, 0)
show("less_bytes_20_down", less["bytes_down"], 0)
show("less_bytes_5_pgdn", less["bytes_pgdn"], 0)
show("less_bytes_sum", less_sum, 0)
show("bytes_20_down_ratio", ratio(r.get("bytes_down"), less["bytes_down"]), 3)
show("bytes_5_pgdn_ratio", ratio(r.get("bytes_pgdn"), less["bytes_pgdn"]), 3)
show("bytes_sum_ratio", ratio(rivex_sum, less_sum), 3)
show("idle_cpu_10s_s", idle_cpu, 3)
show("enter_to_article_menu_s", enter_s, 2)
PY
