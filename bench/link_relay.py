#!/usr/bin/env python3
"""A slow or distant link between a terminal and a program, for trying the program over it.

    bench/link_relay.py RATE DELAY_MS -- PROGRAM [ARGS...]

Runs PROGRAM on a pseudo-terminal of its own and relays between it and this process's
standard input and output (the terminal): what the program writes goes out at RATE bytes a
second (0: as fast as it comes) and reaches the terminal DELAY_MS later; what the terminal
sends reaches the program DELAY_MS later. Like a serial line or a modem, the link takes the
program's output only as fast as it carries it, so what waits is held in the kernel's pty
buffer, where the program cannot see it. The window size and its changes are passed on.
Ends when the program has ended and the link has carried all it wrote, with its status.
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time
import tty

# The line takes a little at a time, as a real one does: a burst of at most 10 ms of output.
BURST_S = 0.01


def main(argv):
    if len(argv) < 4 or argv[2] != "--":
        sys.stderr.write("usage: link_relay.py RATE DELAY_MS -- PROGRAM [ARGS...]\n")
        return 2
    rate = float(argv[0])
    delay = float(argv[1]) / 1000.0
    program = argv[3:]

    size = None
    if os.isatty(0):
        size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    pid, inner = pty.fork()
    if pid == 0:
        if size is not None:
            fcntl.ioctl(0, termios.TIOCSWINSZ, size)
        os.execvp(program[0], program)

    saved = None
    if os.isatty(0):
        saved = termios.tcgetattr(0)
        tty.setraw(0)

    def pass_size(*_):
        if os.isatty(0):
            fcntl.ioctl(inner, termios.TIOCSWINSZ, fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8))
            os.kill(pid, signal.SIGWINCH)

    signal.signal(signal.SIGWINCH, pass_size)

    down = []  # (when it reaches the terminal, bytes)
    up = []  # (when it reaches the program, bytes)
    line_free = 0.0  # when the line has carried all it took
    program_open = True
    terminal_open = True
    status = 0
    try:
        while program_open or down:
            now = time.monotonic()
            while down and down[0][0] <= now:
                os.write(1, down.pop(0)[1])
            while up and up[0][0] <= now and program_open:
                try:
                    os.write(inner, up.pop(0)[1])
                except OSError:
                    up.clear()
            if not program_open and not down:
                break
            readers = []
            # The program's output is taken only when the line is free to carry it.
            if program_open and line_free <= now:
                readers.append(inner)
            if terminal_open:
                readers.append(0)
            wake = [t for t in (down[:1] + up[:1])]
            timeouts = [w[0] - now for w in wake]
            if program_open and line_free > now:
                timeouts.append(line_free - now)
            timeout = max(0.0, min(timeouts)) if timeouts else None
            try:
                ready, _, _ = select.select(readers, [], [], timeout)
            except InterruptedError:
                continue
            now = time.monotonic()
            if inner in ready:
                chunk = max(1, int(rate * BURST_S)) if rate > 0 else 65536
                try:
                    data = os.read(inner, chunk)
                except OSError:
                    data = b""
                if not data:
                    program_open = False
                else:
                    start = max(now, line_free)
                    line_free = start + (len(data) / rate if rate > 0 else 0.0)
                    down.append((line_free + delay, data))
            if 0 in ready:
                data = os.read(0, 4096)
                if not data:
                    terminal_open = False
                else:
                    up.append((now + delay, data))
        _, wait_status = os.waitpid(pid, 0)
        status = os.waitstatus_to_exitcode(wait_status)
    finally:
        if saved is not None:
            termios.tcsetattr(0, termios.TCSAFLUSH, saved)
    return status if status >= 0 else 128 - status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
