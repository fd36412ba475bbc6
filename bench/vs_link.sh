#!/usr/bin/env bash
# build/rivex next to less -R over slow and distant links: each runs behind
# bench/link_relay.py (output at a rate, each direction delayed), in an 80x25
# pseudo-terminal whose far side is this script acting as a terminal that answers the
# device attributes, cursor-position and palette questions. For each link it prints one line:
# - settle_s: from Enter at the issue menu to the last byte of the article menu's fade in
#   reaching the far side, its bytes and its frames; goal_s: the fade's own 1.85 s plus
#   what the link needs for the final frame's bytes plus a round trip;
# - quit_s: from Esc at the issue menu (the farewell show) to the end of the process, and
#   its bytes;
# - less_page_s: less's time for one page (Space), and less_quit_s for q.
#   bench/vs_link.sh BUILD_DIR [LINK...]   (LINK: name:bytes_per_s:delay_ms; all when none)
set -euo pipefail
build=${1:-build}
shift || true
rivex=$(cd "$build" && pwd)/rivex
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$rivex" ] || { echo "vs_link: no $rivex; build first" >&2; exit 1; }
command -v less >/dev/null || { echo "vs_link: less is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$rivex" "$work" "$here/link_relay.py" "$@" <<'PY'
import fcntl, os, pty, re, select, signal, struct, sys, termios, time

rivex, work, relay = sys.argv[1], sys.argv[2], sys.argv[3]
# 9600 baud carries 960 bytes a second (ten bits a byte), 56 kbit/s 7,000, 1 Mbit/s 125,000.
# "local" is the relay at no rate and no delay: a pty as fast as a local terminal.
LINKS = [("local", 0, 0), ("9600_baud", 960, 0), ("56_kbit", 7000, 0), ("1_mbit", 125000, 0),
         ("1_mbit_300ms", 125000, 300), ("1_mbit_1s", 125000, 1000)]
if len(sys.argv) > 4:
    LINKS = [(n, int(r), int(d)) for n, r, d in (a.split(":") for a in sys.argv[4:])]
FADE_S = 1.85

words = ("the disk magazine issue reader of colour screen palette fades and a modem "
         "night board with art code").split()
lines = [" ".join(words[(i * 7 + k) % len(words)] for k in range(10)) for i in range(300)]
with open(os.path.join(work, "ZYRAN.001"), "wb") as f:
    body = "%ISSUE_ID Bench issue%\r\nSTART 1;\r\n" + "".join(l + "\r\n" for l in lines) + "END 1;\r\n"
    f.write(body.encode("ascii"))
with open(os.path.join(work, "ZYRAN_C.001"), "wb") as f:
    f.write(b"Feature            A long article to measure with             Bench\r\n")
with open(os.path.join(work, "article.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")

# The questions this terminal answers, as xterm does: device attributes, the cursor's
# position, and its 16 palette colours (xterm's own).
QUESTIONS = re.compile(rb"\x1b\[c|\x1b\[6n|\x1b\]4;(\d+);\?(?:\x1b\\|\x07)")
PALETTE = ["000000", "cd0000", "00cd00", "cdcd00", "0000ee", "cd00cd", "00cdcd", "e5e5e5",
           "7f7f7f", "ff0000", "00ff00", "ffff00", "5c5cff", "ff00ff", "00ffff", "ffffff"]

def answer(m):
    if m.group(0) == b"\x1b[c":
        return b"\x1b[?62;22c"
    if m.group(0) == b"\x1b[6n":
        return b"\x1b[1;1R"
    n = int(m.group(1))
    rgb = PALETTE[n] if n < 16 else "000000"
    channels = "/".join(rgb[i:i + 2] * 2 for i in (0, 2, 4))
    return b"\x1b]4;%d;rgb:%s\x1b\\" % (n, channels.encode())

class Terminal:
    """The far side of the link: reads what arrives, answers questions, times bytes."""
    def __init__(self, argv, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(work)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.environ.update(env)
            os.execvp(argv[0], argv)
        self.tail = b""
        self.ended = None
        self.frames = b""  # what came since the last mark

    def read(self, quiet, limit=120.0, at_least=0.0):
        """Reads until nothing came for `quiet` s; returns (bytes, time of the last)."""
        start = time.monotonic()
        count, last = 0, None
        self.frames = b""
        while self.ended is None and time.monotonic() - start < limit:
            r, _, _ = select.select([self.fd], [], [], quiet)
            if not r:
                if time.monotonic() - start >= at_least:
                    break
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                data = b""
            now = time.monotonic()
            if not data:
                self.ended = now
                break
            count += len(data)
            last = now
            self.frames += data
            seen = self.tail + data
            end = 0
            for m in QUESTIONS.finditer(seen):
                os.write(self.fd, answer(m))
                end = m.end()
            self.tail = seen[max(end, len(seen) - 16):]
        return count, last

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        try:
            os.waitpid(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.fd)

def final_frame_bytes(data):
    start = data.rfind(b"\x1b[?2026h")
    return len(data) - start if start >= 0 else 0

def fmt(v):
    return "n/a" if v is None else f"{v:.2f}"

ENV = {"TERM": "xterm-256color", "COLORTERM": "truecolor", "LESSHISTFILE": "-", "LESS": ""}
for name, rate, delay in LINKS:
    quiet = 2.5 + 2 * delay / 1000
    link = [sys.executable, relay, str(rate), str(delay), "--"]
    t = Terminal(link + [rivex], ENV)
    t.read(quiet, at_least=3.0)
    sent = time.monotonic()
    os.write(t.fd, b"\r")
    change_bytes, last = t.read(quiet)
    settle = last - sent if last else None
    frames = t.frames.count(b"\x1b[?2026h")
    goal = FADE_S + (final_frame_bytes(t.frames) / rate if rate else 0) + 2 * delay / 1000
    os.write(t.fd, b"\x1b")  # back to the issue menu
    t.read(quiet)
    quit_s = quit_bytes = None
    if t.ended is None:
        sent = time.monotonic()
        os.write(t.fd, b"\x1b")
        quit_bytes, _ = t.read(quiet, limit=60.0)
        while t.ended is None and time.monotonic() - sent < 60:
            t.read(quiet, limit=60.0)
        quit_s = t.ended - sent if t.ended else None
    t.close()

    l = Terminal(link + ["less", "-R", "article.txt"], ENV)
    l.read(1.0 + 2 * delay / 1000)
    sent = time.monotonic()
    os.write(l.fd, b" ")
    _, last = l.read(1.0 + 2 * delay / 1000)
    page = last - sent if last else None
    sent = time.monotonic()
    os.write(l.fd, b"q")
    l.read(1.0 + 2 * delay / 1000, limit=30.0)
    less_quit = l.ended - sent if l.ended else None
    l.close()
    print(f"{name}: settle_s {fmt(settle)} ({change_bytes} bytes, {frames} frames) goal_s {goal:.2f} "
          f"quit_s {fmt(quit_s)} ({quit_bytes} bytes) less_page_s {fmt(page)} "
          f"less_quit_s {fmt(less_quit)}", flush=True)
PY
