"""A module for tests/peers/httpd.py (--with bench_files) that serves the
benchmark's documentation pages the way a production server does: each
response in one write, with TCP_NODELAY. The plain file server writes the head
and the body apart, which on a kept-alive connection meets delayed ACKs and
stalls each response by tens of milliseconds, more on reused connections than
on fresh ones. Python 3 standard library only."""

import os
import posixpath
import socket
import urllib.parse

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".css": "text/css",
    ".js": "application/javascript",
    ".json": "application/json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
    ".txt": "text/plain; charset=utf-8",
}


def handle(h):
    if h.command not in ("GET", "HEAD"):
        return False
    path = urllib.parse.urlsplit(h.path).path
    parts = [p for p in posixpath.normpath(urllib.parse.unquote(path)).split("/") if p]
    if any(p in (".", "..") or p.startswith(".") for p in parts):
        return False
    full = os.path.join(h.server.root, *parts)
    if not os.path.isfile(full):
        return False  # the file server answers 404
    with open(full, "rb") as f:
        body = f.read()
    kind = TYPES.get(os.path.splitext(full)[1].lower(), "application/octet-stream")
    head = ("HTTP/1.1 200 OK\r\nContent-Type: %s\r\nContent-Length: %d\r\n\r\n" % (kind, len(body))).encode("latin-1")
    h.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    h.wfile.write(head if h.command == "HEAD" else head + body)
    h.wfile.flush()
    return True
