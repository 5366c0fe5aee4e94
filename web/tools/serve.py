#!/usr/bin/env python3
"""Serves the browser build. `make web-serve` runs it on all addresses (a phone on
the same network opens http://<this machine>:8080/zorelle.html); tests bind it to
127.0.0.1. The .wasm goes out with its own type, so the browser compiles it while
it downloads."""
import argparse
import functools
import http.server
import socketserver


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".js": "text/javascript"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, *args):
        if not self.server.quiet:
            super().log_message(*args)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=8080)
    p.add_argument("--quiet", action="store_true")
    a = p.parse_args()
    server = Server((a.host, a.port), functools.partial(Handler, directory=a.dir))
    server.quiet = a.quiet
    host, port = server.server_address[:2]
    print(f"serving {a.dir} on http://{host}:{port}/zorelle.html", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
