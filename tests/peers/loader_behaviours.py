"""Responses of the engine window's loading tests (loaded with --with).

Python 3 standard library only. Paths:
  /bytes?n=N        text/html of exactly N bytes, no title
  /a%20b            a page without title
  /nul-title        a page whose script sets a title with U+0000 inside
  /slow-page        text/html sent in five pieces 50 ms apart
  /stall-image      a page with one image that never finishes (/stall)
  /stall-page       2000 bytes of a 5000-byte HTML page, then silence
  /favicon.ico      a small PNG icon
  /gbk              GBK bytes of "中文" under a header and a <meta> that both say otherwise
  /typed/<name>     the content-policy responses:
      zip200        application/zip, status 200
      zip302        application/zip, status 302 to /bytes?n=10
      text-attach   text/plain, attachment with a file name
      png-attach    image/png, attachment with a file name
      inline        text/plain, inline with a file name
      semicolon     text/plain, a value starting with ";"
      vqs           text/html, inline disposition naming "skin.vqs"
      notype        no Content-Type, a small HTML body
"""

import socket
import threading
import time
import urllib.parse

import http_behaviours

STOP = threading.Event()


def send(h, status, body, ctype="text/html; charset=utf-8", extra=()):
    h.send_response(status)
    if ctype is not None:
        h.send_header("Content-Type", ctype)
    for name, value in extra:
        h.send_header(name, value)
    h.send_header("Content-Length", str(len(body)))
    h.end_headers()
    h.wfile.write(body)


def page_of(n):
    head = b"<html><body>"
    tail = b"</body></html>"
    return head + b"x" * max(0, n - len(head) - len(tail)) + tail


def slow_page(h):
    h.send_response(200)
    h.send_header("Content-Type", "text/html; charset=utf-8")
    h.send_header("Transfer-Encoding", "chunked")
    h.end_headers()
    pieces = [b"<html><head><title>slow</title></head><body>"] + [b"<p>%d</p>" % i + b"y" * 2000 for i in range(4)] + [b"</body></html>"]
    for piece in pieces:
        h.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        h.wfile.flush()
        if STOP.wait(0.05):
            return
    h.wfile.write(b"0\r\n\r\n")


def stall_page(h):
    h.send_response(200)
    h.send_header("Content-Type", "text/html; charset=utf-8")
    h.send_header("Content-Length", "5000")
    h.end_headers()
    # Three pieces apart, so the engine's estimate moves after the document committed.
    for piece in (b"<html><head><title>stalled</title></head><body>" + b"z" * 953, b"z" * 500, b"z" * 500):
        h.wfile.write(piece)
        h.wfile.flush()
        if STOP.wait(0.15):
            return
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


TYPED = {
    "zip200": (200, b"PK\x03\x04zip", "application/zip", ()),
    "zip302": (302, b"moved", "application/zip", (("Location", "/bytes?n=10"),)),
    "text-attach": (200, b"text\n", "text/plain", (("Content-Disposition", 'attachment; filename="a.txt"'),)),
    "png-attach": (200, None, "image/png", (("Content-Disposition", 'attachment; filename="a.png"'),)),
    "inline": (200, b"inline\n", "text/plain", (("Content-Disposition", 'inline; filename="a.txt"'),)),
    "semicolon": (200, b"semi\n", "text/plain", (("Content-Disposition", '; filename="a.txt"'),)),
    "vqs": (200, b"<html><body>skin</body></html>", "text/html", (("Content-Disposition", 'inline; filename="skin.vqs"'),)),
    "notype": (200, b"<html><body>plain</body></html>", None, ()),
}


def handle(h):
    url = urllib.parse.urlsplit(h.path)
    query = urllib.parse.parse_qs(url.query)
    path = url.path
    if path == "/bytes":
        send(h, 200, page_of(int(query.get("n", ["0"])[0])))
    elif path == "/a%20b":
        send(h, 200, b"<html><body>untitled</body></html>")
    elif path == "/nul-title":
        send(h, 200, b"<html><body><script>document.title = 'ab\\u0000cd';</script></body></html>")
    elif path == "/slow-page":
        slow_page(h)
    elif path == "/stall-image":
        send(h, 200, b"<html><head><title>stalled</title></head><body><img src='/stall'></body></html>")
    elif path == "/stall-page":
        stall_page(h)
    elif path == "/gbk":
        send(h, 200, b"<html><head><meta charset='iso-8859-1'></head><body>\xd6\xd0\xce\xc4</body></html>",
             "text/html; charset=utf-8")
    elif path == "/favicon.ico":
        send(h, 200, http_behaviours.png_1x1(b"\x10\x20\x30"), "image/png")
    elif path.startswith("/typed/") and path[7:] in TYPED:
        status, body, ctype, extra = TYPED[path[7:]]
        if body is None:
            body = http_behaviours.png_1x1(b"\x80\x00\x00")
        send(h, status, body, ctype, extra)
    else:
        return False
    return True
