#!/usr/bin/env python3
"""Serves a folder (the built page) on 127.0.0.1 and says where: the first line printed is
the address to open. The port is the one given, or a free one the system picks. The page's
text and WebAssembly go out compressed to a browser that takes gzip, as a web host would
send them."""
import functools
import gzip
import http.server
import os
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly compiles while it downloads only when served as what it is.
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    COMPRESSED = (".html", ".js", ".wasm")
    packed = {}  # path -> (modification time, gzip bytes)

    def do_GET(self):
        if not self.send_packed(body=True):
            super().do_GET()

    def do_HEAD(self):
        if not self.send_packed(body=False):
            super().do_HEAD()

    def send_packed(self, body):
        """Sends the file compressed where it is one of the page's and the browser takes gzip;
        False leaves the request to the plain handler."""
        accepted = self.headers.get("Accept-Encoding", "")
        path = self.translate_path(self.path)
        if ("gzip" not in [a.split(";")[0].strip() for a in accepted.split(",")]
                or not path.endswith(self.COMPRESSED) or not os.path.isfile(path)):
            return False
        mtime = os.stat(path).st_mtime_ns
        cached = self.packed.get(path)
        if not cached or cached[0] != mtime:
            with open(path, "rb") as f:
                cached = self.packed[path] = (mtime, gzip.compress(f.read(), 9))
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(cached[1])))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        if body:
            self.wfile.write(cached[1])
        return True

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
