"""Media files with byte ranges, for httpd.py --with media_behaviours.

Serves the files of the fixture folder "media" under /media/ and honours a
single "Range: bytes=first-last" (or "first-", or "-suffix") as HTTP/1.1 asks:
206 with Content-Range "bytes first-last/size", 416 with "bytes */size" when
the range starts past the end, the whole file with 200 otherwise. Every answer
says "Accept-Ranges: bytes". Several ranges in one request are answered whole.
"""

import os
import re
import urllib.parse

TYPES = {
    ".mp4": "video/mp4",
    ".m4a": "audio/mp4",
    ".wav": "audio/wav",
    ".ogg": "audio/ogg",
    ".webm": "video/webm",
    ".html": "text/html; charset=utf-8",
}

RANGE = re.compile(r"^bytes=(\d*)-(\d*)$")


def handle(h):
    path = urllib.parse.urlsplit(h.path).path
    if not path.startswith("/media/") or h.command not in ("GET", "HEAD"):
        return False
    name = urllib.parse.unquote(path[len("/media/"):])
    if not name or "/" in name or name.startswith("."):
        h.send_simple(404, b"not found\n")
        return True
    full = os.path.join(h.server.root, "media", name)
    if not os.path.isfile(full):
        h.send_simple(404, b"not found\n")
        return True
    with open(full, "rb") as f:
        data = f.read()
    size = len(data)
    content_type = TYPES.get(os.path.splitext(name)[1].lower(), "application/octet-stream")
    status, first, last = 200, 0, size - 1
    match = RANGE.match(h.headers.get("Range", "").replace(" ", ""))
    if match and (match.group(1) or match.group(2)):
        if match.group(1):
            first = int(match.group(1))
            last = min(int(match.group(2)), size - 1) if match.group(2) else size - 1
        else:  # the last n bytes
            first = max(0, size - int(match.group(2)))
        if first >= size or first > last:
            h.send_response(416)
            h.send_header("Content-Range", "bytes */%d" % size)
            h.send_header("Content-Length", "0")
            h.end_headers()
            return True
        status = 206
    body = data[first:last + 1]
    h.send_response(status)
    h.send_header("Content-Type", content_type)
    h.send_header("Accept-Ranges", "bytes")
    if status == 206:
        h.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
    h.send_header("Content-Length", str(len(body)))
    h.end_headers()
    if h.command != "HEAD":
        h.wfile.write(body)
    return True
