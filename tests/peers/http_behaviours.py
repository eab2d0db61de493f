#!/usr/bin/env python3
"""HTTP behaviours of the loopback peer (httpd.py), written from the HTTP/1.1
description. Python 3 standard library only.

`handle(handler)` serves the paths below for httpd.py's request handler
(protocol HTTP/1.1; `handler.read_body()` gives the request body, read once)
and answers False for any other path. httpd.py asks it before anything else.

  /echo                    JSON {method, path, headers: [[name, value]...], body}
                           (body as Latin-1 text); any method
  /redirect?left=N&code=C&mode=abs|rel|relpath[&hops=K]
                           redirects N times with status C (301/302/303/307/308)
                           then echoes, with "hops" counted in the query;
                           abs: absolute URL, rel: "/redirect?...", relpath:
                           "redirect?..." (relative to the current path)
  /to?url=U&code=C         one redirect to U (any text)
  /cookies                 several Set-Cookie fields, with "expires" dates,
                           one cookie named expires_at
  /cookies/joined          the same kind of cookies joined by commas into one
                           Set-Cookie field, as a folding proxy would send them
  /setcookie?c=V[&c=V...]  one Set-Cookie field per c, in order, and a short
                           HTML page
  /manycookies?n=N         N Set-Cookie fields "cI=I" (I from 0), a short body
  /chunked                 a chunked body in several chunks
  /close                   a body ended by closing the connection (no length)
  /gzip                    a gzip-encoded body (Content-Encoding: gzip)
  /slow?pieces=N&delay=S[&mark=1]
                           N chunks with S seconds between them; with mark=1
                           the log gets {"sent": path, "complete": bool} once
                           the last chunk went out or the client went away
  /stall                   sends the head and part of the body, then stays
                           silent until the client goes or the server stops
  /drop                    promises 1000 bytes, sends 10 and closes
  /auth                    401 with a Basic challenge, unless the request
                           carries "user:secret"
  /status?code=C           that status with a short body
  /page/three-images       HTML with three 20x20 images /img/1.png .. /img/3.png
                           one below the other from the top left corner
  /img/N.png               a 1x1 PNG: 1 red, 2 green, 3 blue, others grey
"""

import base64
import gzip
import json
import socket
import ssl
import struct
import threading
import time
import urllib.parse
import zlib

# Set when the peer stops, so slow and stalled replies end.
STOP = threading.Event()

TEXT = b"The quick brown fox jumps over the lazy dog.\n" * 40


COLOURS = {"1": b"\xff\x00\x00", "2": b"\x00\xff\x00", "3": b"\x00\x00\xff"}


def png_1x1(rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)  # 1x1, 8-bit RGB
    pixels = zlib.compress(b"\x00" + rgb)  # filter byte, then the pixel
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", pixels) + chunk(b"IEND", b"")


def send_body(h, status, body, ctype="text/plain", extra=()):
    h.send_response(status)
    h.send_header("Content-Type", ctype)
    h.send_header("Content-Length", str(len(body)))
    for name, value in extra:
        h.send_header(name, value)
    h.end_headers()
    if h.command != "HEAD":
        h.wfile.write(body)


def echo(h, body):
    doc = {
        "method": h.command,
        "path": h.path,
        "headers": [[k, v] for k, v in h.headers.items()],
        "body": body.decode("latin-1"),
    }
    send_body(h, 200, json.dumps(doc).encode(), "application/json")


def redirect(h, query, body):
    left = int(query.get("left", ["0"])[0])
    code = int(query.get("code", ["302"])[0])
    mode = query.get("mode", ["abs"])[0]
    hops = int(query.get("hops", ["0"])[0])
    if left <= 0:
        echo(h, body)
        return
    nxt = urllib.parse.urlencode({"left": left - 1, "code": code, "mode": mode, "hops": hops + 1})
    if mode == "rel":
        location = "/redirect?" + nxt
    elif mode == "relpath":
        location = "redirect?" + nxt
    else:
        host = h.headers.get("Host", "127.0.0.1")
        scheme = "https" if isinstance(h.connection, ssl.SSLSocket) else "http"
        location = "%s://%s/redirect?%s" % (scheme, host, nxt)
    send_body(h, code, b"moved\n", extra=[("Location", location)])


def cookies(h):
    h.send_response(200)
    h.send_header("Content-Type", "text/plain")
    h.send_header("Set-Cookie", "a=1; Path=/")
    h.send_header("Set-Cookie", "b=2; expires=Wed, 09 Jun 2021 10:18:14 GMT; Path=/")
    h.send_header("Set-Cookie", "expires_at=soon")
    h.send_header("Set-Cookie", "c=3; Expires=Thu, 01 Jan 2037 00:00:00 GMT")
    h.send_header("Content-Length", "3")
    h.end_headers()
    h.wfile.write(b"ok\n")


JOINED_COOKIES = ("x=1, expires_at=2, y=3; expires=Thu, 01 Jan 2037 00:00:00 GMT, "
                  "old=4; expires=Wed, 09 Jun 2021 10:18:14 GMT")


def chunked(h, pieces, delay, mark=False):
    h.send_response(200)
    h.send_header("Content-Type", "text/plain")
    h.send_header("Transfer-Encoding", "chunked")
    h.end_headers()
    complete = False
    try:
        for i in range(pieces):
            data = ("piece %d\n" % i).encode()
            h.wfile.write(b"%x\r\n%s\r\n" % (len(data), data))
            h.wfile.flush()
            if delay and STOP.wait(delay):
                return
        h.wfile.write(b"0\r\n\r\n")
        h.wfile.flush()
        complete = True
    except ConnectionError:
        pass
    finally:
        if mark:
            h.server.log_request_entry({"sent": h.path, "complete": complete})


def close_delimited(h):
    h.send_response(200)
    h.send_header("Content-Type", "text/plain")
    h.send_header("Connection", "close")
    h.end_headers()
    h.wfile.write(TEXT)
    h.wfile.flush()
    h.close_connection = True


def stall(h):
    h.send_response(200)
    h.send_header("Content-Type", "text/plain")
    h.send_header("Content-Length", "100")
    h.end_headers()
    h.wfile.write(b"x" * 10)
    h.wfile.flush()
    # Silent until the client gives up (the socket reads EOF) or we stop.
    h.connection.settimeout(0.05)
    deadline = time.monotonic() + 120
    while not STOP.is_set() and time.monotonic() < deadline:
        try:
            if h.connection.recv(1) == b"":
                break
        except socket.timeout:
            continue
        except OSError:
            break
    h.close_connection = True


def drop(h):
    h.send_response(200)
    h.send_header("Content-Type", "text/plain")
    h.send_header("Content-Length", "1000")
    h.end_headers()
    h.wfile.write(b"y" * 10)
    h.wfile.flush()
    h.close_connection = True
    try:
        h.connection.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


def auth(h):
    given = h.headers.get("Authorization", "")
    if given == "Basic " + base64.b64encode(b"user:secret").decode():
        send_body(h, 200, b"welcome\n")
    else:
        send_body(h, 401, b"who are you?\n", extra=[("WWW-Authenticate", 'Basic realm="peer"')])


PAGE = (b"<html><head><title>three images</title></head><body style='margin:0'>"
        b"<img style='display:block' width=20 height=20 src='/img/1.png'>"
        b"<img style='display:block' width=20 height=20 src='/img/2.png'>"
        b"<img style='display:block' width=20 height=20 src='/img/3.png'>"
        b"</body></html>")


def handle(h):
    """Serves the paths above; False for any other path."""
    url = urllib.parse.urlsplit(h.path)
    query = urllib.parse.parse_qs(url.query)
    path = url.path
    body = h.read_body()
    if path == "/echo":
        echo(h, body)
    elif path.endswith("/redirect") or path == "/redirect":
        redirect(h, query, body)
    elif path == "/to":
        code = int(query.get("code", ["302"])[0])
        send_body(h, code, b"moved\n", extra=[("Location", query.get("url", [""])[0])])
    elif path == "/cookies":
        cookies(h)
    elif path == "/cookies/joined":
        send_body(h, 200, b"ok\n", extra=[("Set-Cookie", JOINED_COOKIES)])
    elif path == "/setcookie":
        send_body(h, 200, b"<html><body>set</body></html>", "text/html; charset=utf-8",
                  extra=[("Set-Cookie", v) for v in query.get("c", [])])
    elif path == "/manycookies":
        count = int(query.get("n", ["1"])[0])
        send_body(h, 200, b"many\n", extra=[("Set-Cookie", "c%d=%d" % (i, i)) for i in range(count)])
    elif path == "/chunked":
        chunked(h, 4, 0)
    elif path == "/slow":
        chunked(h, int(query.get("pieces", ["5"])[0]), float(query.get("delay", ["0.05"])[0]),
                query.get("mark", ["0"])[0] == "1")
    elif path == "/close":
        close_delimited(h)
    elif path == "/gzip":
        send_body(h, 200, gzip.compress(TEXT), extra=[("Content-Encoding", "gzip")])
    elif path == "/stall":
        stall(h)
    elif path == "/drop":
        drop(h)
    elif path == "/auth":
        auth(h)
    elif path == "/status":
        code = int(query.get("code", ["200"])[0])
        send_body(h, code, b"status %d\n" % code)
    elif path == "/page/three-images":
        send_body(h, 200, PAGE, "text/html; charset=utf-8")
    elif path.startswith("/img/") and path.endswith(".png"):
        send_body(h, 200, png_1x1(COLOURS.get(path[5:-4], b"\x80\x80\x80")), "image/png")
    else:
        return False
    return True

