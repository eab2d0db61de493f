"""Pages for the engine hooks: responses with the compression proxy's and
the maker's headers, Cache-Control variants, redirects and site icons.
Python 3 standard library only; loaded by httpd.py with --with.

Requests may come in absolute form (the client uses this peer as its HTTP
proxy): any host is answered, by path.

  /hk/page?type=T&h=Name:Value&...&body=TEXT&file=NAME&cl=N
        status 200 (or &status=N) with the given type, header fields (h may
        repeat), body (the text, a fixture file of the served root, or with
        &icon the small icon) and,
        when cl is given, that Content-Length (with a body of that many bytes)
  /hk/gzip?file=NAME    the file gzip-encoded (Content-Encoding: gzip)
  /hk/moved?to=PATH  302 to PATH
  /hk/icon?status=N     a small icon with status N (default 200)
  /hk/count?name=N      how often /hk/page?...&name=N was asked for, as text
  /hk/inparts?file=NAME the file as a chunked HTML body in the parts its
        "<!--part-->" marks divide it into; part K (from 1) is sent once the
        client has made the file NAME.K in the served root
"""

import gzip
import os
import threading
import time
import urllib.parse

ICON = bytes.fromhex(
    "89504e470d0a1a0a0000000d4948445200000001000000010806000000"
    "1f15c4890000000d4944415478da63f8cfc0f01f0005000201a7b0d92d0000000049454e44ae426082")

_counts = {}
_lock = threading.Lock()


def _send(h, status, body, fields):
    h.send_response(status)
    names = [n.lower() for n, _ in fields]
    for name, value in fields:
        h.send_header(name, value)
    if "content-length" not in names:
        h.send_header("Content-Length", str(len(body)))
    h.end_headers()
    if h.command != "HEAD":
        h.wfile.write(body)


def _file(h, name):
    parts = [p for p in name.split("/") if p and p not in (".", "..")]
    with open(os.path.join(h.server.root, *parts), "rb") as f:
        return f.read()


def _in_parts(h, name):
    parts = _file(h, name).split(b"<!--part-->")
    h.send_response(200)
    h.send_header("Content-Type", "text/html; charset=utf-8")
    h.send_header("Transfer-Encoding", "chunked")
    h.end_headers()
    gate = os.path.join(h.server.root, *[p for p in name.split("/") if p and p not in (".", "..")])
    try:
        for k, part in enumerate(parts):
            deadline = time.monotonic() + 60
            while k and not os.path.exists("%s.%d" % (gate, k)):
                if time.monotonic() > deadline:
                    return
                time.sleep(0.005)
            if part:
                h.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                h.wfile.flush()
        h.wfile.write(b"0\r\n\r\n")
        h.wfile.flush()
    except ConnectionError:
        pass


def handle(h):
    url = urllib.parse.urlsplit(h.path)
    query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
    one = lambda k, d=None: query.get(k, [d])[0]
    if url.path == "/hk/page":
        with _lock:
            name = one("name")
            if name:
                _counts[name] = _counts.get(name, 0) + 1
        if one("icon") is not None:
            body = ICON
        elif one("file"):
            body = _file(h, one("file"))
        else:
            body = (one("body") or "").encode("utf-8")
        fields = [("Content-Type", one("type", "text/html"))]
        for item in query.get("h", []):
            name, _, value = item.partition(":")
            fields.append((name.strip(), value.strip()))
        if one("cl") is not None:
            length = int(one("cl"))
            body = (body + b" " * length)[:length]
            fields.append(("Content-Length", str(length)))
        _send(h, int(one("status", "200")), body, fields)
        return True
    if url.path == "/hk/inparts":
        _in_parts(h, one("file"))
        return True
    if url.path == "/hk/gzip":
        _send(h, 200, gzip.compress(_file(h, one("file"))),
              [("Content-Type", one("type", "text/html")), ("Content-Encoding", "gzip")])
        return True
    if url.path == "/hk/moved":
        _send(h, 302, b"", [("Location", one("to", "/")), ("Content-Type", "text/html")])
        return True
    if url.path == "/hk/icon":
        _send(h, int(one("status", "200")), ICON, [("Content-Type", "image/png")])
        return True
    if url.path == "/hk/count":
        with _lock:
            count = _counts.get(one("name"), 0)
        _send(h, 200, str(count).encode(), [("Content-Type", "text/plain"), ("Cache-Control", "no-store")])
        return True
    return False
