#!/usr/bin/env python3
"""A loopback HTTP/1.1 peer that tells how a request reached it. Python 3
standard library only, written from RFC 9112 (message framing).

For every request on a connection it reads the head up to the blank line and
a body of the head's Content-Length, and answers 200 with a JSON body:
  {"first_read": N, "request_bytes": M, "whole_in_first_read": bool,
   "requests_on_connection": K}
where N is the size of the first read (recv) of the request after the
connection became readable for it, and M the size of the whole request. A
request whose head and body left in one write arrives whole in its first
read; one whose body was written after the head waits for the head's
acknowledgement and arrives in two reads. The connection is kept open
("Connection: keep-alive") for the next request.

Command line: first_read_peer.py [--port N]
Prints "PORT <n>" once listening; stops on SIGTERM or when stdin ends.
"""

import argparse
import json
import os
import signal
import socket
import sys
import threading


def read_request(conn, pending):
    """One request off the connection: (first read size, request bytes) or None."""
    first = None
    data = pending
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(65536)
        if not chunk:
            return None, b""
        if first is None:
            first = len(data) + len(chunk)
        data += chunk
    head, _, rest = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value.strip())
    while len(rest) < length:
        chunk = conn.recv(65536)
        if not chunk:
            return None, b""
        rest += chunk
    if first is None:
        first = len(data)
    whole = len(head) + 4 + length
    return (first, whole), rest[length:]


def serve(conn):
    count = 0
    pending = b""
    try:
        while True:
            result, pending = read_request(conn, pending)
            if result is None:
                return
            count += 1
            first, whole = result
            body = json.dumps({"first_read": first, "request_bytes": whole,
                               "whole_in_first_read": first >= whole,
                               "requests_on_connection": count}).encode()
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                         b"Connection: keep-alive\r\nContent-Length: %d\r\n\r\n" % len(body) + body)
    except OSError:
        pass
    finally:
        conn.close()


def watch_stdin():
    sys.stdin.read()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", args.port))
    server.listen(16)
    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    threading.Thread(target=watch_stdin, daemon=True).start()
    print("PORT %d" % server.getsockname()[1], flush=True)
    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


if __name__ == "__main__":
    main()
