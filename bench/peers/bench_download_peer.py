#!/usr/bin/env python3
"""The download benchmark's file server: serves one real file as a production
static file server does, so that the client side is what is measured.
Python 3 standard library only.

  bench_download_peer.py --file PATH

Every path answers with the file. A thread per connection, kept alive until
the client closes or asks "Connection: close"; only the request line and the
Range, If-Range and Connection fields are read; the head goes out with
MSG_MORE and the body with os.sendfile, TCP_NODELAY set, so neither a small
last segment nor the head waits for an acknowledgement. A single
"Range: bytes=a-b", "a-" or "-n" gets 206 with Content-Range; a range past
the end 416; an If-Range that names neither the ETag nor the Last-Modified
date gets the whole file. Prints "PORT <n>" once listening; stops on SIGTERM
or when stdin reaches end of file.
"""

import argparse
import email.utils
import os
import socket
import sys
import threading

# The loopback peers' way of starting and stopping.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "peers"))
import httpd  # noqa: E402

MAX_HEAD = 65536


def parse_range(value, size):
    """(first, last), None for the whole file, or "unsatisfiable"."""
    if not value or not value.startswith("bytes=") or "," in value:
        return None
    start, dash, end = value[6:].strip().partition("-")
    if not dash:
        return None
    try:
        if not start:
            count = int(end)
            if count <= 0:
                return "unsatisfiable"
            return max(0, size - count), size - 1
        first = int(start)
        last = int(end) if end else size - 1
    except ValueError:
        return None
    if first >= size:
        return "unsatisfiable"
    if last < first:
        return None
    return first, min(last, size - 1)


class FileServer:
    def __init__(self, path):
        self.fd = os.open(path, os.O_RDONLY)
        info = os.fstat(self.fd)
        self.size = info.st_size
        self.etag = '"%x-%x"' % (int(info.st_mtime), info.st_size)
        self.date = email.utils.formatdate(info.st_mtime, usegmt=True)
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)

    def accept_forever(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.serve, args=(conn,), daemon=True).start()

    def serve(self, conn):
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        pending = b""
        try:
            while True:
                end = pending.find(b"\r\n\r\n")
                while end < 0:
                    if len(pending) > MAX_HEAD:
                        return
                    more = conn.recv(65536)
                    if not more:
                        return
                    pending += more
                    end = pending.find(b"\r\n\r\n")
                head, pending = pending[:end], pending[end + 4:]
                if not self.answer(conn, head):
                    return
        except OSError:
            pass
        finally:
            conn.close()

    def answer(self, conn, head):
        """Sends one response; False when the connection ends after it."""
        lines = head.decode("latin-1").split("\r\n")
        method = lines[0].split(" ", 1)[0]
        fields = {}
        for line in lines[1:]:
            name, colon, value = line.partition(":")
            if colon:
                fields[name.strip().lower()] = value.strip()
        keep = fields.get("connection", "").lower() != "close"
        wanted = parse_range(fields.get("range"), self.size)
        condition = fields.get("if-range")
        if condition is not None and condition not in (self.etag, self.date):
            wanted = None
        common = "ETag: %s\r\nLast-Modified: %s\r\nAccept-Ranges: bytes\r\n" % (self.etag, self.date)
        if wanted == "unsatisfiable":
            conn.sendall(("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */%d\r\n"
                          "Content-Length: 0\r\n\r\n" % self.size).encode("latin-1"))
            return keep
        if wanted is None:
            first, last = 0, self.size - 1
            status = "200 OK"
        else:
            first, last = wanted
            status = "206 Partial Content\r\nContent-Range: bytes %d-%d/%d" % (first, last, self.size)
        count = last - first + 1
        text = "HTTP/1.1 %s\r\nContent-Type: application/octet-stream\r\n%sContent-Length: %d\r\n" % (status, common, count)
        if not keep:
            text += "Connection: close\r\n"
        conn.send((text + "\r\n").encode("latin-1"), socket.MSG_MORE if method != "HEAD" else 0)
        if method == "HEAD":
            return keep
        offset = first
        while count > 0:
            sent = os.sendfile(conn.fileno(), self.fd, offset, count)
            if sent <= 0:
                return False
            offset += sent
            count -= sent
        return keep


def main():
    parser = argparse.ArgumentParser(description="the download benchmark's file server")
    parser.add_argument("--file", required=True)
    args = parser.parse_args()
    server = FileServer(args.file)
    httpd.run_until_stopped(server.accept_forever, server.listener.getsockname()[1])


if __name__ == "__main__":
    main()
