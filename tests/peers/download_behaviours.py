#!/usr/bin/env python3
"""Download behaviours of the loopback peer (httpd.py --with
download_behaviours), written from the HTTP/1.1 range rules (RFC 7233).
Python 3 standard library only.

  /dl/file?size=N[&options]   (also /dl/file/NAME) a body of N bytes (default 1000); byte i is
                              (7*i + 13*(i>>8) + 29*(i>>16)) & 0xFF, so no
                              part moved to another offset matches. GET and
                              POST alike. A single "Range: bytes=a-b", "a-"
                              or "-n" gets 206 with "Content-Range: bytes
                              a-b/N"; a range past the end gets 416.
    ranges=ignore             always 200 with the whole body
    ranges=star               206 with "bytes a-b/*"
    ranges=malformed          206 with "Content-Range: bytes nonsense"
    ranges=short              206 that serves at most 100000 bytes of the
                              range asked for (its Content-Range says so)
    length=none               200, no Content-Length, the body ends with the
                              connection
    chunked=1                 200, chunked transfer coding
    gzip=1                    200, the body gzip-compressed with
                              "Content-Encoding: gzip", whatever was asked
    type=T                    Content-Type (default application/octet-stream)
    disposition=D             a Content-Disposition field with value D
    key=K&closeafter=M        the first request of key K with a body longer
                              than M ends the connection after M body bytes
    key=K&stallafter=M        the same, but the reply goes silent after M
                              body bytes until the client leaves
    key=K&fail=C              the first request of key K answers status C
    throttle=B                at most B bytes a second
    key=K&holdat=M            the first ranged request of key K whose range
                              holds byte M sends the bytes before M, then
                              goes silent until the client leaves; the log
                              then gets {"method": "LEFT", "path": ...,
                              "sent": <body bytes sent>}
  /dl/static/NAME[?options]   the file NAME of the peer's root, read anew for
                              every request, so a file rewritten between two
                              requests is served as it now is. Validators
                              from the file's modification time and size:
                              ETag "<mtime hex>-<size hex>" and Last-Modified.
                              Range as above; with If-Range (RFC 7233 3.2) the
                              range is served only when the validator matches
                              the current one (an entity-tag by strong
                              comparison, so a weak tag never matches; a date
                              exactly), else 200 with the whole file.
    validators=V              both (default), etag, date, weak (a weak ETag
                              and the date) or none
    ifrange=ignore            If-Range is not looked at
    key=K&stallafter=M        as above
  /dl/pdf/NAME?fill=RRGGBB    a one-page PDF, 400 x 300 points, white, with
                              a rectangle of that colour over its middle
                              (x 100-300, y 75-225); type application/pdf,
                              "Content-Disposition: attachment" with NAME
  /dl/moved?code=C&to=U       (also /dl/moved/NAME) status C with "Location: U" (any text)
  /dl/status?code=C           (also /dl/status/NAME) status C with a short body
"""

import email.utils
import json
import select
import gzip as gzip_module
import os
import socket
import threading
import time
import urllib.parse

import http_behaviours

BLOCK = 65536
_lock = threading.Lock()
_used_keys = set()
_variants = {}


def _block0():
    return bytes((7 * j + 13 * (j >> 8)) & 0xFF for j in range(BLOCK))


_BASE = _block0()


def _block(index):
    """The 64 KiB block that starts at byte index * BLOCK."""
    base = index * BLOCK
    shift = (7 * base + 13 * (base >> 8) + 29 * (base >> 16)) & 0xFF
    with _lock:
        block = _variants.get(shift)
        if block is None:
            table = bytes((x + shift) & 0xFF for x in range(256))
            block = _BASE.translate(table)
            _variants[shift] = block
    return block


def body_pieces(start, stop):
    """Bytes start..stop-1 of the pattern, in pieces of at most 64 KiB."""
    pos = start
    while pos < stop:
        index, offset = divmod(pos, BLOCK)
        end = min(stop, (index + 1) * BLOCK)
        yield _block(index)[offset:offset + (end - pos)]
        pos = end


def first_use(key):
    if not key:
        return False
    with _lock:
        if key in _used_keys:
            return False
        _used_keys.add(key)
        return True


def parse_range(value, size):
    """(first, last) of a single byte range, None when absent or not
    understood, "unsatisfiable" when it lies past the end."""
    if not value or not value.startswith("bytes="):
        return None
    spec = value[6:].split(",")[0].strip()
    if "-" not in spec:
        return None
    first_text, last_text = spec.split("-", 1)
    try:
        if first_text == "":
            suffix = int(last_text)
            if suffix <= 0:
                return "unsatisfiable"
            return (max(0, size - suffix), size - 1)
        first = int(first_text)
        last = int(last_text) if last_text != "" else size - 1
    except ValueError:
        return None
    if first > last and last_text != "":
        return None
    if first >= size:
        return "unsatisfiable"
    return (first, min(last, size - 1))


def send_head(h, status, headers):
    h.send_response(status)
    for name, value in headers:
        h.send_header(name, value)
    h.end_headers()


def wait_for_leaving(h):
    """True once the client has closed its side (or the connection broke);
    False when the peer stops first."""
    while not http_behaviours.STOP.is_set():
        readable, _, _ = select.select([h.connection], [], [], 0.05)
        if not readable:
            continue
        try:
            if h.connection.recv(1, socket.MSG_PEEK) == b"":
                return True
        except OSError:
            return True
        time.sleep(0.05)
    return False


def write_pieces(h, pieces, limit=None, stall=None, throttle=0, hold=None):
    """Writes the pieces; stops after `limit` bytes (then closes), goes
    silent after `stall` bytes, or after `hold` bytes waits for the client to
    leave and logs that it left."""
    sent = 0
    for piece in pieces:
        for cut in (limit, stall, hold):
            if cut is not None and sent + len(piece) > cut:
                piece = piece[:max(0, cut - sent)]
        if piece:
            h.wfile.write(piece)
            sent += len(piece)
        if throttle:
            time.sleep(len(piece) / float(throttle))
        if limit is not None and sent >= limit:
            h.wfile.flush()
            h.close_connection = True
            return
        if stall is not None and sent >= stall:
            h.wfile.flush()
            while not http_behaviours.STOP.wait(0.05):
                pass
            h.close_connection = True
            return
        if hold is not None and sent >= hold:
            h.wfile.flush()
            if wait_for_leaving(h):
                h.server.log_request_entry({"method": "LEFT", "path": h.path, "headers": [], "body": "", "sent": sent})
            h.close_connection = True
            return


def serve_file(h, query):
    h.read_body()
    size = int(query.get("size", ["1000"])[0])
    ctype = query.get("type", ["application/octet-stream"])[0]
    mode = query.get("ranges", [""])[0]
    key = query.get("key", [""])[0]
    throttle = int(query.get("throttle", ["0"])[0])
    headers = [("Content-Type", ctype)]
    if "disposition" in query:
        headers.append(("Content-Disposition", query["disposition"][0]))

    fail = query.get("fail", [""])[0]
    if fail and first_use(key + "/fail"):
        body = b"failed once\n"
        send_head(h, int(fail), [("Content-Type", "text/plain"), ("Content-Length", str(len(body)))])
        h.wfile.write(body)
        return

    def cut_once(name, length):
        """The cut of the first request of the key whose body passes it."""
        if name not in query:
            return None
        cut = int(query[name][0])
        return cut if length > cut and first_use(key + "/" + name) else None

    if query.get("gzip", [""])[0] == "1":
        body = gzip_module.compress(b"".join(body_pieces(0, size)))
        headers += [("Content-Encoding", "gzip"), ("Content-Length", str(len(body)))]
        send_head(h, 200, headers)
        write_pieces(h, [body], cut_once("closeafter", len(body)), cut_once("stallafter", len(body)), throttle)
        return
    if query.get("length", [""])[0] == "none":
        send_head(h, 200, headers + [("Connection", "close")])
        write_pieces(h, body_pieces(0, size), cut_once("closeafter", size), cut_once("stallafter", size), throttle)
        h.close_connection = True
        return
    if query.get("chunked", [""])[0] == "1":
        send_head(h, 200, headers + [("Transfer-Encoding", "chunked")])
        for piece in body_pieces(0, size):
            h.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        h.wfile.write(b"0\r\n\r\n")
        return

    wanted = None if mode == "ignore" else parse_range(h.headers.get("Range"), size)
    if wanted == "unsatisfiable":
        send_head(h, 416, [("Content-Range", "bytes */%d" % size), ("Content-Length", "0")])
        return
    if wanted is None:
        send_head(h, 200, headers + [("Content-Length", str(size))])
        write_pieces(h, body_pieces(0, size), cut_once("closeafter", size), cut_once("stallafter", size), throttle)
        return
    first, last = wanted
    if mode == "short":
        last = min(last, first + 100000 - 1)
    total = "*" if mode == "star" else str(size)
    content_range = "bytes nonsense" if mode == "malformed" else "bytes %d-%d/%s" % (first, last, total)
    send_head(h, 206, headers + [("Content-Range", content_range), ("Content-Length", str(last - first + 1))])
    length = last - first + 1
    hold = None
    if "holdat" in query:
        at = int(query["holdat"][0])
        if first <= at <= last and first_use(key + "/holdat"):
            hold = at - first
    write_pieces(h, body_pieces(first, last + 1), cut_once("closeafter", length), cut_once("stallafter", length), throttle, hold)


def serve_static(h, name, query):
    h.read_body()
    parts = [p for p in name.split("/") if p]
    if not parts or any(p in (".", "..") or p.startswith(".") for p in parts):
        send_head(h, 404, [("Content-Length", "0")])
        return
    path = os.path.join(h.server.root, *parts)
    try:
        with open(path, "rb") as f:
            data = f.read()
        mtime = int(os.stat(path).st_mtime)
    except OSError:
        send_head(h, 404, [("Content-Length", "0")])
        return
    size = len(data)
    kind = query.get("validators", ["both"])[0]
    etag = '"%x-%x"' % (mtime, size)
    date = email.utils.formatdate(mtime, usegmt=True)
    headers = [("Content-Type", "application/octet-stream")]
    if kind in ("both", "etag"):
        headers.append(("ETag", etag))
    elif kind == "weak":
        headers.append(("ETag", "W/" + etag))
    if kind in ("both", "date", "weak"):
        headers.append(("Last-Modified", date))

    wanted = parse_range(h.headers.get("Range"), size)
    condition = h.headers.get("If-Range")
    if wanted is not None and condition is not None and query.get("ifrange", [""])[0] != "ignore":
        if condition.startswith('"'):
            matches = kind in ("both", "etag") and condition == etag
        elif condition.startswith("W/"):
            matches = False
        else:
            matches = kind in ("both", "date", "weak") and condition == date
        if not matches:
            wanted = None
    key = query.get("key", [""])[0]

    def stall_once(length):
        if "stallafter" not in query:
            return None
        cut = int(query["stallafter"][0])
        return cut if length > cut and first_use(key + "/stallafter") else None

    if wanted == "unsatisfiable":
        send_head(h, 416, [("Content-Range", "bytes */%d" % size), ("Content-Length", "0")])
        return
    if wanted is None:
        send_head(h, 200, headers + [("Content-Length", str(size))])
        write_pieces(h, [data], None, stall_once(size))
        return
    first, last = wanted
    send_head(h, 206, headers + [("Content-Range", "bytes %d-%d/%d" % (first, last, size)),
                                 ("Content-Length", str(last - first + 1))])
    write_pieces(h, [data[first:last + 1]], None, stall_once(last - first + 1))


def pdf_document(fill):
    """A one-page PDF whose page is white with a filled rectangle of the
    colour `fill` ("RRGGBB"); the cross-reference offsets counted here."""
    r, g, b = (int(fill[i:i + 2], 16) / 255.0 for i in (0, 2, 4))
    content = b"%.3f %.3f %.3f rg 100 75 200 150 re f\n" % (r, g, b)
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources << >> >>",
        b"<< /Length %d >>\nstream\n" % len(content) + content + b"endstream",
    ]
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def handle(h):
    parts = urllib.parse.urlsplit(h.path)
    if parts.path.startswith("/dl/"):
        # Head and body go out as separate writes: without this the body of
        # every small range waits for the client's delayed acknowledgement.
        h.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    query = urllib.parse.parse_qs(parts.query, keep_blank_values=True)
    if parts.path == "/dl/file" or parts.path.startswith("/dl/file/"):
        serve_file(h, query)
        return True
    if parts.path.startswith("/dl/static/"):
        serve_static(h, urllib.parse.unquote(parts.path[len("/dl/static/"):]), query)
        return True
    if parts.path.startswith("/dl/pdf/"):
        h.read_body()
        name = urllib.parse.unquote(parts.path[len("/dl/pdf/"):])
        body = pdf_document(query.get("fill", ["ff0000"])[0])
        send_head(h, 200, [("Content-Type", "application/pdf"), ("Content-Length", str(len(body))),
                           ("Content-Disposition", "attachment; filename=\"%s\"" % name)])
        h.wfile.write(body)
        return True
    if parts.path == "/dl/moved" or parts.path.startswith("/dl/moved/"):
        h.read_body()
        body = b"moved\n"
        send_head(h, int(query.get("code", ["302"])[0]),
                  [("Location", query.get("to", [""])[0]), ("Content-Type", "text/plain"), ("Content-Length", str(len(body)))])
        h.wfile.write(body)
        return True
    if parts.path == "/dl/status" or parts.path.startswith("/dl/status/"):
        h.read_body()
        body = b"status\n"
        send_head(h, int(query.get("code", ["404"])[0]),
                  [("Content-Type", "text/plain"), ("Content-Length", str(len(body)))])
        h.wfile.write(body)
        return True
    return False
