#!/usr/bin/env python3
"""The base of the loopback HTTP peer. Python 3 standard library only.

Serves the files of a fixture folder over HTTP/1.1 on 127.0.0.1, on a free
port, and logs every request as one JSON line:
  {"method": ..., "path": ..., "headers": [[name, value], ...], "body": ...}
(the body as Latin-1 text, so every byte survives).

The HTTP behaviours of http_behaviours.py (echo, redirect chains, cookies,
chunked, close-delimited, gzip, slow, stalled and dropped replies, 401, status
answers, a page with three images) are always served, ahead of any module
given with --with and of the file server.

Command line:
  httpd.py [--root DIR] [--log FILE] [--port N] [--with MODULE ...]
           [--tls CERT KEY]
    --root   folder to serve (default: tests/fixtures)
    --log    file the JSON lines are appended to (default: none)
    --port   port to bind (default 0: a free one)
    --with   a module beside this file (or on sys.path) with handle(handler)
             -> bool; modules are asked in order before the file server, so
             later work adds behaviours without changing this file.
    --tls    serve HTTPS with this certificate chain and key (PEM files)
A request in the absolute form (the peer named as a client's HTTP proxy) is
served and logged as its path; its "Host" header names the host it was for.
Prints "PORT <n>" on stdout once listening; stops on SIGTERM, SIGINT or when
stdin reaches end of file (so a dying parent does not leave it behind).
"""

import argparse
import http.server
import importlib
import json
import os
import posixpath
import signal
import socketserver
import ssl
import sys
import threading
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_ROOT = os.path.normpath(os.path.join(HERE, "..", "fixtures"))
sys.path.insert(0, HERE)

import http_behaviours  # noqa: E402  (beside this file)

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".htm": "text/html; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
    ".css": "text/css",
    ".js": "application/javascript",
    ".json": "application/json",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".gif": "image/gif",
    ".ico": "image/x-icon",
    ".xml": "text/xml",
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "LoopbackPeer/1"

    def log_message(self, fmt, *args):  # quiet: the JSON log is the record
        pass

    def read_body(self):
        """Reads the request body once (Content-Length or chunked)."""
        if hasattr(self, "_body"):
            return self._body
        body = b""
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    break
                body += self.rfile.read(size)
                self.rfile.readline()
        else:
            length = int(self.headers.get("Content-Length") or 0)
            if length > 0:
                body = self.rfile.read(length)
        self._body = body
        return body

    def record(self):
        entry = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": self.read_body().decode("latin-1"),
            # The client's port: requests that came over one connection share it.
            "connection": self.client_address[1],
        }
        self.server.log_request_entry(entry)

    def handle_any(self):
        if hasattr(self, "_body"):
            del self._body
        # A request in the absolute form came to us as an HTTP proxy (RFC
        # 9112 3.2.2): it is served as its path, its host kept in "Host".
        if self.path.lower().startswith("http://"):
            target = urllib.parse.urlsplit(self.path)
            self.path = target.path or "/"
            if target.query:
                self.path += "?" + target.query
        self.record()
        for module in self.server.behaviours:
            if module.handle(self):
                return
        if self.command in ("GET", "HEAD"):
            self.serve_file()
        else:
            self.send_simple(405, b"method not allowed\n")

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = do_OPTIONS = do_PATCH = handle_any

    def send_simple(self, code, body, content_type="text/plain; charset=utf-8"):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def serve_file(self):
        path = urllib.parse.urlsplit(self.path).path
        parts = [p for p in posixpath.normpath(urllib.parse.unquote(path)).split("/") if p]
        # Never leave the root: no "..", no hidden names.
        if any(p in (".", "..") or p.startswith(".") for p in parts):
            self.send_simple(404, b"not found\n")
            return
        full = os.path.join(self.server.root, *parts)
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        if not os.path.isfile(full):
            self.send_simple(404, b"not found\n")
            return
        with open(full, "rb") as f:
            data = f.read()
        ext = os.path.splitext(full)[1].lower()
        self.send_simple(200, data, TYPES.get(ext, "application/octet-stream"))


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # A handler can sit on a kept-alive connection of a client that is still
    # running (the test that stops us); joining it would never end.
    block_on_close = False

    def __init__(self, address, root, log_path, behaviours):
        super().__init__(address, Handler)
        self.root = root
        self.behaviours = behaviours
        self._log_lock = threading.Lock()
        self._log = open(log_path, "a", encoding="utf-8") if log_path else None

    def handle_error(self, request, client_address):
        # Clients that hang up early (cancelled and timed-out loads) are
        # normal here; anything else is still reported.
        if isinstance(sys.exc_info()[1], ConnectionError):
            return
        super().handle_error(request, client_address)

    def log_request_entry(self, entry):
        if not self._log:
            return
        with self._log_lock:
            self._log.write(json.dumps(entry) + "\n")
            self._log.flush()



class ForkingServer(socketserver.ForkingMixIn, Server):
    """One process per connection: benchmarks with several connections would
    otherwise measure the interpreter lock. Per-process state (first-use keys)
    is not shared, and children end with their connections."""
    block_on_close = False


def run_until_stopped(serve_forever, port, stopping=None):
    """Runs serve_forever() on a thread, prints "PORT <n>", and once SIGTERM,
    SIGINT or the end of stdin comes calls stopping() and leaves the process."""
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except (OSError, ValueError):
            pass
        stop.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    threading.Thread(target=serve_forever, daemon=True).start()
    print("PORT %d" % port, flush=True)
    # Polled: a signal that lands on another thread only sets a flag, which
    # the main thread reads when it next runs.
    while not stop.wait(0.1):
        pass
    if stopping:
        stopping()
    sys.stdout.flush()
    # The stdin watcher is still blocked in read(); leave without joining it.
    os._exit(0)


def serve(server):
    """Serves until SIGTERM, SIGINT or the end of stdin, printing "PORT <n>"
    once listening, then leaves the process."""
    def stopping():
        http_behaviours.STOP.set()
        server.shutdown()
        server.server_close()

    # A short poll interval: tests start and stop many peers.
    run_until_stopped(lambda: server.serve_forever(poll_interval=0.05), server.server_address[1], stopping)


def main():
    parser = argparse.ArgumentParser(description="loopback HTTP peer")
    parser.add_argument("--root", default=DEFAULT_ROOT)
    parser.add_argument("--log")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--with", dest="modules", action="append", default=[])
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--fork", action="store_true", help="one process per connection")
    args = parser.parse_args()

    behaviours = [http_behaviours]
    behaviours += [importlib.import_module(name) for name in args.modules if name != "http_behaviours"]
    server = (ForkingServer if args.fork else Server)(("127.0.0.1", args.port), os.path.abspath(args.root), args.log, behaviours)
    if args.tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls[0], args.tls[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)

    serve(server)


if __name__ == "__main__":
    main()
