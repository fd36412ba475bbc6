#!/usr/bin/env python3
"""Serves a folder (the built page) on 127.0.0.1 and says where: the first line printed is
the address to open. The port is the one given, or a free one the system picks."""
import functools
import http.server
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly compiles while it downloads only when served as what it is.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, format, *args):
        if "-v" in sys.argv:
            super().log_message(format, *args)


def main():
    args = [a for a in sys.argv[1:] if a != "-v"]
    if not args or len(args) > 2:
        print("usage: serve.py FOLDER [PORT] [-v]", file=sys.stderr)
        return 2
    port = int(args[1]) if len(args) == 2 else 0
    handler = functools.partial(QuietHandler, directory=args[0])
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
