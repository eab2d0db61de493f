#!/usr/bin/env python3
"""The compression proxy's side, for tests. Python 3 standard library only.

Takes the client's POST of a tagged parameter block (body of type
application/octet-stream to "/?vqid=<serial>"), reads it by its own table of
tags and types, fetches the target (tag 0xB1 when present, else 0xA5) from a
loopback origin (the tests' httpd.py) with the block's header lines (0xAC),
cookies (0xA7) and body (0x60, for a POST: bit 0 of 0xD6), and answers with a
stream of records: type (2 bytes), length (4 bytes), then items of key
(1 byte), length (4 bytes), data; all big-endian.

Every request is logged as one JSON line:
  {"path", "vqid", "order": [tag, ...] (as on the wire), "tags": {"0xa5": value
   or [values]}, "status": answer status, "link": 1 or 2 for two-link
   requests, "answerBytes": body bytes of the answer's stream, "error": text
   or null}
Numbers are logged as integers, texts and blobs as Latin-1 text (one
character per byte), pair fields as [[key, value], ...]. A block that does not
parse (unknown tag, a field running past the end) is answered 400 and logged
with its error.

The answer follows a JSON script (--script FILE, read again for every
request; a missing file means the defaults). Keys, all optional:
  "codec": "plain" | "deflate" | "lzma"   records sent as they are, or all in
           one compressed section (type 6; item 1 the selector 0x0041 raw
           deflate or 0x0042 LZMA: 5 property bytes, then the stream)
  "pieces": N          write the answer in pieces of N bytes (0: at once)
  "pause": seconds     between pieces
  "type": 1 | 3 | 4    type of the target's record (default 1)
  "push": true         fetch the page's src/href resources and push them as
                       type-3 records after the page's record
  "announce": true     a type-10 record naming them first
  "twolink": "first" | "neither"   for requests with 0xB2: the link that
                       arrives first gets the page (or neither does); the
                       other gets the pushed resources
  "status": N          answer the proxy POST itself with this status, no records
  "stall": true        send the answer's first piece ("pieces" given) or only
                       the head, then hold the connection until the client leaves
  "cut": N             the answer stops N bytes before its end (its last
                       record cut short)
  "records": [{"type": T, "items": [[key, value], ...]}, ...]   records sent
                       before the target's record; a value is a text (where
                       "{url}" stands for the target, "{origin}" for its
                       scheme, host and port, and "{page}" for 0xAA),
                       {"int": n} (4 bytes), {"short": n} (2 bytes) or
                       {"hex": "..."}
  "origin": false      no target record (the script's records stand alone)
  "headers": [[name, value], ...]   header lines added to the target record's
                       headers (a proxy's own, like "pageinfo")
  "cacheflag": N, "mediaid": true   items 4 and 5 of response records (type 3:
                       5 and 6); the id is the first 8 bytes of the URL's MD5
  "drop": true         declare the whole answer, send half of it, close
  "link2": {...keys above...}   for the second link of a pair (and its resends),
                       answered once the first link's answer is out
  "rules": [{"match": text, ...keys above...}]   for a target containing text
Uploads (Part of the same peer: the client's upload server). A POST to a path
starting "/upload" is one chunk of an upload stream; its query holds sn,
session, boundary (percent-encoded), seq and end. The answer follows the
script's "upload" key:
  "upload": {"answer": {"<seq>": [value, ...]}   the "upload_rst" values for
             chunk seq, one per arrival, the last one repeated (default "0");
             a value "none" sends no header, "drop" closes without an answer,
             "stall" holds the chunk without an answer
             "status": N   the status of every chunk's answer (default 200)}
Every chunk is logged as {"upload": true, "seq", "end", "session", "sn", "head"
(its first 64 bytes in hex), "headers",
"boundary", "length", "answer"}. Accepted chunks are joined in seq order; once
the chunk marked end=1 is accepted the stream (boundary, file part header
[u16 15 + n][01][00 08]"filename"[u16 n][name], data, ..., boundary) is taken
apart and each file logged as {"uploadedFile": name, "size", "sha256",
"session"}. A proxy request that carries tag 0x13 (ssn "upload://<session>",
one "pos" per file, "upad") is not fetched from an origin: the peer puts the
uploaded files back into the 0x60 body at the "pos" sizes, reads the form
and answers a page (type 1) that lists its fields ("name=value"), its files
("name size sha256") and "upload ok", or "upload mismatch: <why>".
Command line:
  proxy_peer.py [--script FILE] [--log FILE] [--port N]
Prints "PORT <n>" once listening; stops on SIGTERM, SIGINT or end of stdin.
"""

import argparse
import hashlib
import http.client
import http.server
import json
import lzma
import os
import re
import socket
import struct
import sys
import threading
import time
import urllib.parse
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import httpd  # noqa: E402  (its serve loop)

BYTE, SHORT, INT, TEXT, PAIRS, BLOB = 1, 2, 3, 4, 5, 6
TAG_TYPES = {
    0x04: BYTE, 0x05: BYTE, 0x0F: BYTE, 0xA0: TEXT, 0xD0: BYTE, 0xA1: TEXT,
    0xD1: BYTE, 0xA3: TEXT, 0x70: SHORT, 0x71: SHORT, 0xA4: TEXT, 0xD2: BYTE,
    0xD3: BYTE, 0xD4: BYTE, 0xD5: BYTE, 0xD7: BYTE, 0xA5: TEXT, 0xD6: BYTE,
    0xA6: TEXT, 0xA7: TEXT, 0xAA: TEXT, 0xAB: TEXT, 0xAC: TEXT, 0x60: BLOB,
    0x61: BLOB, 0x12: PAIRS, 0x41: INT, 0xB1: TEXT, 0xB2: TEXT, 0xB3: TEXT,
    0xB4: TEXT, 0xB5: TEXT, 0x13: PAIRS, 0x14: PAIRS, 0x15: PAIRS, 0x44: INT,
}
LINK_TAGS = re.compile(rb'(?:src|href)\s*=\s*["\']([^"\'#]+)["\']', re.I)


class BlockError(Exception):
    pass


def parse_block(body):
    """(order, fields): fields maps a tag to its list of values."""
    order, fields, at = [], {}, 0

    def take(n):
        nonlocal at
        if at + n > len(body):
            raise BlockError("field of tag 0x%02x runs past the end at %d" % (tag, at))
        chunk = body[at:at + n]
        at += n
        return chunk

    def text(length_bytes):
        n = int.from_bytes(take(length_bytes), "big")
        return take(n).decode("latin-1")

    while at < len(body):
        tag = body[at]
        at += 1
        kind = TAG_TYPES.get(tag)
        if kind is None:
            raise BlockError("unknown tag 0x%02x at %d" % (tag, at - 1))
        if kind in (BYTE, SHORT, INT):
            size = {BYTE: 1, SHORT: 2, INT: 4}[kind]
            value = int.from_bytes(take(size), "big")
        elif kind == TEXT:
            value = text(2)
        elif kind == BLOB:
            value = text(4)
        else:
            value = [text(2), text(2)]
        order.append(tag)
        fields.setdefault(tag, []).append(value)
    return order, fields


def item(key, data):
    return struct.pack(">Bi", key, len(data)) + data


def record(kind, items, extra=0):
    body = b"".join(items)
    return struct.pack(">hi", kind, len(body) + extra) + body


def value_bytes(value, subst):
    if isinstance(value, dict):
        if "int" in value:
            return struct.pack(">i", value["int"])
        if "short" in value:
            return struct.pack(">h", value["short"])
        return bytes.fromhex(value["hex"])
    for name, text in subst.items():
        value = value.replace("{%s}" % name, text)
    return value.encode("latin-1")


def media_id(url):
    return hashlib.md5(url.encode("latin-1")).digest()[:8]


class Fetched:
    def __init__(self, url, status, reason, headers, body):
        self.url, self.status, self.reason, self.headers, self.body = url, status, reason, headers, body

    def header_text(self):
        lines = ["HTTP/1.1 %d %s" % (self.status, self.reason)]
        lines += ["%s: %s" % (n, v) for n, v in self.headers
                  if n.lower() not in ("content-length", "transfer-encoding", "connection", "content-encoding")]
        return ("\r\n".join(lines) + "\r\n").encode("latin-1")


def fetch(url, method="GET", header_text="", cookies="", body=b""):
    """The origin's answer, without following redirects; loopback only."""
    parts = urllib.parse.urlsplit(url)
    if parts.scheme != "http" or parts.hostname not in ("127.0.0.1", "localhost"):
        return Fetched(url, 502, "Not Loopback", [("Content-Type", "text/plain")], b"not a loopback origin")
    headers = {}
    for line in header_text.split("\r\n"):
        name, sep, value = line.partition(":")
        if sep and name.strip().lower() not in ("host", "content-length", "accept-encoding", "connection", "isajaxrequest"):
            if value.strip():
                headers[name.strip()] = value.strip()
    if cookies:
        headers["Cookie"] = cookies
    conn = http.client.HTTPConnection(parts.hostname, parts.port or 80, timeout=30)
    path = parts.path or "/"
    if parts.query:
        path += "?" + parts.query
    try:
        conn.request(method, path, body=body if method == "POST" else None, headers=headers)
        answer = conn.getresponse()
        data = answer.read()
        return Fetched(url, answer.status, answer.reason, answer.getheaders(), data)
    except OSError as error:
        return Fetched(url, 502, "Bad Gateway", [("Content-Type", "text/plain")], str(error).encode())
    finally:
        conn.close()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # The head and the answer go out in separate writes: without this the
    # second waits for the client's delayed acknowledgement.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.answer_plain(405, b"the proxy takes POST")

    def answer_plain(self, status, data):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_POST(self):
        if self.path.startswith("/upload"):
            self.upload_chunk()
            return
        # The client may send its body only once the head is acknowledged.
        try:
            self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
        except (AttributeError, OSError):
            pass
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        entry = {"path": self.path, "vqid": query.get("vqid", [None])[0],
                 "contentType": self.headers.get("Content-Type"), "error": None}
        try:
            order, fields = parse_block(body)
        except BlockError as error:
            entry["error"] = str(error)
            entry["status"] = 400
            self.server.log(entry)
            self.answer_plain(400, str(error).encode())
            return
        entry["order"] = order
        entry["tags"] = {"0x%02x" % t: (v[0] if len(v) == 1 else v) for t, v in fields.items()}
        # Blobs may hold NUL bytes, which some JSON readers stop at.
        entry["blobLengths"] = {"0x%02x" % t: len(v[0]) for t, v in fields.items() if TAG_TYPES[t] == BLOB}
        first = lambda tag, default="": fields.get(tag, [default])[0]
        target = first(0xB1) or first(0xA5)
        script = self.server.script_for(target)
        link = self.server.link_number(first(0xB2)) if first(0xB2) else 0
        if link:
            entry["link"] = link
        if link == 2 and script.get("link2"):
            script = dict(script)
            script.update(script.pop("link2"))
            self.server.first_link_answered(first(0xB2)).wait(10)
            time.sleep(0.1)
        if script.get("status"):
            entry["status"] = script["status"]
            self.server.log(entry)
            self.answer_plain(script["status"], b"")
            return
        entry["status"] = 200
        if 0x13 in fields:
            self.answer_uploaded_form(entry, fields, first, target, script)
            return

        parts = urllib.parse.urlsplit(target)
        subst = {"url": target, "page": first(0xAA), "origin": "%s://%s" % (parts.scheme, parts.netloc)}
        records = [record(r["type"], [item(k, value_bytes(v, subst)) for k, v in r.get("items", [])])
                   for r in script.get("records", [])]
        records += self.target_records(script, fields, first, target, link)
        stream = b"".join(records)
        if script.get("cut"):
            stream = stream[:max(0, len(stream) - int(script["cut"]))]
        codec = script.get("codec", "plain")
        if codec == "deflate":
            packer = zlib.compressobj(9, zlib.DEFLATED, -15)
            stream = record(6, [item(1, b"\x00\x41"), item(2, packer.compress(stream) + packer.flush())])
        elif codec == "lzma":
            alone = lzma.compress(stream, format=lzma.FORMAT_ALONE)
            stream = record(6, [item(1, b"\x00\x42"), item(2, alone[:5] + alone[13:])])
        entry["answerBytes"] = self.answer_length(stream, script)
        self.server.log(entry)
        self.send_stream(stream, script)
        if link == 1:
            self.server.first_link_answered(first(0xB2)).set()

    def upload_chunk(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length)
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query, keep_blank_values=True,
                                      encoding="latin-1")
        value = lambda key: query.get(key, [""])[0]
        seq, end, session = value("seq"), value("end"), value("session")
        rules = self.server.script_for("").get("upload", {})
        answers = rules.get("answer", {}).get(seq, ["0"])
        answer = answers[min(self.server.arrivals(session, seq), len(answers) - 1)]
        entry = {"upload": True, "seq": int(seq or -1), "end": end, "session": session, "sn": value("sn"),
                 "boundary": value("boundary"), "length": len(body), "answer": answer, "head": body[:64].hex(),
                 "headers": {k: v for k, v in self.headers.items()}}
        self.server.log(entry)
        if answer == "drop":
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if answer == "stall":
            self.hold()
            return
        # Taken before the answer: the client sends the form as soon as it
        # reads the last chunk's "0".
        if answer == "0" and int(rules.get("status", 200)) == 200:
            self.server.accept_chunk(session, int(seq), body, end == "1", value("boundary").encode("latin-1"))
        self.send_response(int(rules.get("status", 200)))
        if answer != "none":
            self.send_header("upload_rst", answer)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def answer_uploaded_form(self, entry, fields, first, target, script):
        pairs = fields[0x13]
        ssn = [v for k, v in pairs if k == "ssn"]
        pos = [int(v) for k, v in pairs if k == "pos"]
        session = ssn[0][len("upload://"):] if ssn and ssn[0].startswith("upload://") else None
        files = self.server.uploaded.get(session)
        lines, why = [], None
        if files is None:
            why = "no upload for %r" % (ssn,)
        elif len(pos) != len(files):
            why = "%d pos for %d files" % (len(pos), len(files))
        else:
            flat = first(0x60).encode("latin-1")
            whole, at = b"", 0
            for size, (_, data) in zip(pos, files):
                whole += flat[at:at + size] + data
                at += size
            whole += flat[at:]
            match = re.search(r"boundary=([^\r\n;]+)", first(0xAC))
            if not match:
                why = "no boundary in the header text"
            else:
                for name, filename, data in split_form(whole, match.group(1).strip('"').encode("latin-1")):
                    if filename is None:
                        lines.append("%s=%s" % (name, data.decode("utf-8", "replace")))
                    else:
                        lines.append("%s %d %s" % (filename, len(data), hashlib.sha256(data).hexdigest()))
                names = [f for _, f, _ in split_form(whole, match.group(1).strip('"').encode("latin-1")) if f]
                if [n for n, d in files] != [n for n in names if n]:
                    why = "files %r, form names %r" % ([n for n, d in files], names)
        check = "upload ok" if why is None else "upload mismatch: " + why
        entry["uploadCheck"] = check
        self.server.log(entry)
        page = "<html><head><title>uploaded</title></head><body>%s</body></html>" % "".join(
            "<p>%s</p>" % html_escape(l) for l in lines + [check])
        fetched = Fetched(target, 200, "OK", [("Content-Type", "text/html; charset=utf-8")], page.encode("utf-8"))
        self.send_stream(self.response_record(1, fetched, script), script)

    def target_records(self, script, fields, first, target, link):
        if not target or script.get("origin", True) is False:
            return []
        twolink = script.get("twolink", "first")
        wants_page = link in (0, 1) and not (link == 1 and twolink == "neither")
        method = "POST" if first(0xD6, 0) & 1 else "GET"
        page = fetch(target, method, first(0xAC), first(0xA7), first(0x60).encode("latin-1"))
        out = []
        kind = int(script.get("type", 1))
        if wants_page:
            # Reply headers of the proxy's own, as it marks the pages it serves.
            page.headers = list(page.headers) + [tuple(h) for h in script.get("headers", [])]
            out.append(self.response_record(kind, page, script))
        if link == 2 or (link == 0 and script.get("push")) or (link == 1 and script.get("push") and twolink != "first"):
            resources = self.page_resources(page)
            if script.get("announce"):
                out.insert(0, record(10, [item(1, u.encode("latin-1")) for u in resources]))
            for url in resources:
                out.append(self.response_record(3, fetch(url, "GET", first(0xAC), ""), script))
        return out

    @staticmethod
    def page_resources(page):
        if "html" not in dict((n.lower(), v) for n, v in page.headers).get("content-type", ""):
            return []
        seen = []
        for match in LINK_TAGS.finditer(page.body):
            url = urllib.parse.urljoin(page.url, match.group(1).decode("latin-1"))
            if url.startswith("http://") and url not in seen and url != page.url and not url.endswith((".html", "/")):
                seen.append(url)
        return seen

    @staticmethod
    def response_record(kind, fetched, script):
        # The URL first: the client knows whose record it is before the body ends.
        items = [item(3, fetched.url.encode("latin-1")), item(1, fetched.header_text()), item(2, fetched.body)]
        flag_key, id_key = (5, 6) if kind == 3 else (4, 5)
        if script.get("cacheflag"):
            items.append(item(flag_key, struct.pack(">i", int(script["cacheflag"]))))
        if script.get("mediaid"):
            items.append(item(id_key, media_id(fetched.url)))
        return record(kind, items)

    @staticmethod
    def answer_length(stream, script):
        # The body bytes send_stream writes for this script.
        if script.get("drop"):
            return len(stream) // 2
        if script.get("stall"):
            return min(len(stream), int(script.get("pieces", 0)))
        return len(stream)

    def send_stream(self, stream, script):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if not script.get("stall"):
            self.send_header("Content-Length", str(len(stream)))
        else:
            self.send_header("Connection", "close")
        self.end_headers()
        pieces = int(script.get("pieces", 0)) or len(stream) or 1
        if script.get("stall") and not script.get("pieces"):
            stream = b""
        if script.get("drop"):
            self.wfile.write(stream[:len(stream) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        try:
            for at in range(0, len(stream), pieces):
                self.wfile.write(stream[at:at + pieces])
                self.wfile.flush()
                if script.get("stall"):
                    break
                if script.get("pause"):
                    time.sleep(float(script["pause"]))
            if script.get("stall"):
                self.hold()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def hold(self):
        # Until the client closes (a read sees the end) or the peer stops.
        self.connection.settimeout(0.2)
        while not httpd.http_behaviours.STOP.is_set():
            try:
                if not self.connection.recv(1024):
                    break
            except TimeoutError:
                continue
            except OSError:
                break
        self.close_connection = True


def html_escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def split_form(body, boundary):
    """(name, filename or None, data) for each part of a multipart body."""
    out = []
    for piece in body.split(b"--" + boundary)[1:]:
        if piece.startswith(b"--"):
            break
        head, _, data = piece[2:].partition(b"\r\n\r\n")
        if data.endswith(b"\r\n"):
            data = data[:-2]
        disposition = head.decode("utf-8", "replace")
        name = re.search(r'name="([^"]*)"', disposition)
        filename = re.search(r'filename="([^"]*)"', disposition)
        out.append((name.group(1) if name else "", filename.group(1) if filename else None, data))
    return out


def split_upload_stream(stream, boundary):
    """[(name, bytes)] of an upload stream: boundary, part, ..., boundary."""
    if not stream.startswith(boundary) or not stream.endswith(boundary):
        raise ValueError("the stream does not start and end with the boundary")
    files, at = [], len(boundary)
    while at < len(stream):
        header_length, count, key_length = struct.unpack(">HBH", stream[at:at + 5])
        key = stream[at + 5:at + 5 + key_length]
        (value_length,) = struct.unpack(">H", stream[at + 5 + key_length:at + 7 + key_length])
        name = stream[at + 7 + key_length:at + 7 + key_length + value_length].decode("utf-8")
        if count != 1 or key != b"filename" or header_length != 7 + key_length + value_length:
            raise ValueError("bad file part header at %d" % at)
        data_start = at + header_length
        data_end = stream.index(boundary, data_start)
        files.append((name, stream[data_start:data_end]))
        at = data_end + len(boundary)
    return files


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    block_on_close = False

    def __init__(self, address, script_path, log_path):
        super().__init__(address, Handler)
        self.script_path = script_path
        self._lock = threading.Lock()
        self._log = open(log_path, "a", encoding="utf-8") if log_path else None
        self._links = {}
        self._answered = {}
        self._arrivals = {}
        self._chunks = {}
        self.uploaded = {}

    def handle_error(self, request, client_address):
        if isinstance(sys.exc_info()[1], ConnectionError):
            return
        super().handle_error(request, client_address)

    def script_for(self, target):
        script = {}
        if self.script_path and os.path.exists(self.script_path):
            with open(self.script_path, encoding="utf-8") as f:
                script = json.load(f)
        for rule in script.get("rules", []):
            if rule.get("match") and rule["match"] in target:
                merged = dict(script)
                merged.update(rule)
                return merged
        return script

    def first_link_answered(self, job_id):
        with self._lock:
            return self._answered.setdefault(job_id, threading.Event())

    def link_number(self, job_id):
        """1 for the first request of a job id, 2 for the next."""
        with self._lock:
            self._links[job_id] = self._links.get(job_id, 0) + 1
            return min(self._links[job_id], 2)

    def arrivals(self, session, seq):
        """How many times this chunk came before."""
        with self._lock:
            key = (session, seq)
            self._arrivals[key] = self._arrivals.get(key, 0) + 1
            return self._arrivals[key] - 1

    def accept_chunk(self, session, seq, body, last, boundary):
        with self._lock:
            chunks = self._chunks.setdefault(session, {})
            chunks[seq] = body
            if not last:
                return
            stream = b"".join(chunks[i] for i in sorted(chunks))
        try:
            files = split_upload_stream(stream, boundary)
        except (ValueError, struct.error) as error:
            self.log({"uploadError": str(error), "session": session})
            return
        for name, data in files:
            self.log({"uploadedFile": name, "size": len(data), "sha256": hashlib.sha256(data).hexdigest(),
                      "session": session})
        with self._lock:
            self.uploaded[session] = files

    def log(self, entry):
        if not self._log:
            return
        with self._lock:
            self._log.write(json.dumps(entry) + "\n")
            self._log.flush()


def main():
    parser = argparse.ArgumentParser(description="loopback compression proxy")
    parser.add_argument("--script")
    parser.add_argument("--log")
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    httpd.serve(Server(("127.0.0.1", args.port), args.script, args.log))


if __name__ == "__main__":
    main()
