#!/usr/bin/env bash
# build/rivex next to less -R, each in an 80x25 pseudo-terminal on the same 300-line
# article: the bytes each writes for 20 presses of Down and 5 of Page Down; then
# build/rivex's CPU time over 10 s of idle at the issue menu, and the wall time of one
# Enter at the issue menu until the article menu has faded in.
#   bench/vs_less.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
rivex=$(cd "$build" && pwd)/rivex
[ -x "$rivex" ] || { echo "vs_less: no $rivex; build first" >&2; exit 1; }
command -v less >/dev/null || { echo "vs_less: less is not installed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$rivex" "$work" <<'PY'
import fcntl, os, pty, select, signal, struct, sys, termios, time

rivex, work = sys.argv[1], sys.argv[2]

# The article, with colour codes, made as bench/terminal_bytes makes it: the issue pair
# for build/rivex, and the same text with the codes as ANSI colours for less.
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
    f.write(b"Feature            A long article to measure with             Bench\r\n")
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

def read_until_quiet(fd, quiet, limit=15.0, at_least=0.0):
    """Bytes read until nothing came for `quiet` s (not before `at_least` s), and when the last came."""
    start = time.monotonic()
    count, last = 0, None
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
        count += len(data)
        last = time.monotonic()
    return count, last

def press(fd, keys, times):
    total = 0
    for _ in range(times):
        os.write(fd, keys)
        total += read_until_quiet(fd, 0.08)[0]
    return total

def moves(fd, down):
    return press(fd, down, 20) + press(fd, b"\x1b[6~", 5)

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
less_bytes = moves(fd, b"\x1bOB")
os.write(fd, b"q")
read_until_quiet(fd, 0.3, limit=3)
os.waitpid(pid, 0)
os.close(fd)

# build/rivex: the issue menu after its fades, idle; Enter, Enter into the pager.
pid, fd = spawn([rivex])
read_until_quiet(fd, 0.4, at_least=2.2)
before = cpu_seconds(pid)
read_until_quiet(fd, 10.0, limit=10.0, at_least=10.0)
idle_cpu = cpu_seconds(pid) - before
sent = time.monotonic()
os.write(fd, b"\r")
count, last = read_until_quiet(fd, 0.5, at_least=0.5)
enter_s = None if count == 0 else last - sent
rivex_bytes = None
if count:
    os.write(fd, b"\r")
    if read_until_quiet(fd, 0.5, at_least=0.5)[0]:
        rivex_bytes = moves(fd, b"\x1b[B")
        if rivex_bytes == 0:
            rivex_bytes = None
end(pid, fd)

print(f"less -R bytes for 20 Down + 5 Page Down: {less_bytes}")
if rivex_bytes is None:
    print("build/rivex bytes for 20 Down + 5 Page Down: n/a (the program does not reach the pager yet)")
else:
    goal = "within" if rivex_bytes <= less_bytes else "over"
    print(f"build/rivex bytes for 20 Down + 5 Page Down: {rivex_bytes} ({goal} less's)")
print(f"build/rivex CPU over 10 s idle at the issue menu: {idle_cpu:.3f} s (goal: under 0.05 s)")
if enter_s is None:
    print("build/rivex Enter at the issue menu until the article menu has faded in: "
          "n/a (Enter does not open an issue yet)")
else:
    print(f"build/rivex Enter at the issue menu until the article menu has faded in: {enter_s:.2f} s "
          "(two fades at 70 Hz: about 1.83 s)")
PY
