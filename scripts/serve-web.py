#!/usr/bin/python3
"""Serves the browser game's folder on 127.0.0.1 with the page's response headers
(apps/web/response_headers.txt).

    scripts/serve-web.py PORT DIR
"""
import functools
import http.server
import pathlib
import sys

HEADERS = pathlib.Path(__file__).resolve().parent.parent / "apps/web/response_headers.txt"


def response_headers():
    out = []
    for line in HEADERS.read_text().splitlines():
        if line.strip() and not line.startswith("#"):
            name, _, value = line.partition(":")
            out.append((name.strip(), value.strip()))
    return out


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}
    headers_to_send = response_headers()

    def end_headers(self):
        for name, value in self.headers_to_send:
            self.send_header(name, value)
        super().end_headers()


def main():
    port, site = int(sys.argv[1]), sys.argv[2]
    handler = functools.partial(Handler, directory=site)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    main()
