#!/usr/bin/env python3
"""A scriptable stand-in for the maker's user-data and dispatch servers, for
tests. Python 3 standard library only; built on httpd.py (HTTP/1.1 server and
its behaviours) and vqproto.py (messages, envelope, codecs).

Written from the servers' side of the protocol:
  - dispatch request: the UTF-8 text of one XML element `assign` with
    attributes; reply: records of a 16-bit big-endian length and bytes, key
    then value;
  - user-data query: a MarloParam in the 16-byte envelope (M9 body); reply: a
    UsData in a reply envelope (kind 0x5C), the body plain, XOR-scrambled or
    M9-coded and optionally gzip-compressed;
  - resource items: their data encoded as the item's flags say (zip_flag:
    gzip, enc_flag: M9); "app_store" data is a ResAppStore in an "AS"
    envelope.

Command line:
  services_peer.py --script FILE --log FILE [--port N]
    Prints "PORT <n>" once listening; stops on SIGTERM or when stdin closes.
  services_peer.py body JSON
    Prints the hex of the body of one reply description (for files that
    hold a reply, such as a shipped default reply).

The script is JSON, read again whenever its content changed (which also
starts every path's replies from the first again); "{base}" anywhere in it
stands for http://127.0.0.1:PORT:
  {"routes": {"/path": [reply, reply, ...], ...}}
Each POST or GET to a scripted path takes the next reply; the last one repeats.
Other paths fall through to httpd.py's behaviours and files. A reply:
  "status": 200                    (default 200)
  "headers": [["Name", "value"]]
  "drop": true                     close the connection without an answer
  "delay": 1.5                     seconds to wait before answering
  and one body form:
  "body": "text"                   raw (Latin-1), "body_hex": "..."
  "dispatch": [["key", "value"]]   dispatcher records; "cut": N keeps N bytes
  "usdata": {...}                  a UsData description (below);
  "safe": {...}                    URLSafeResponse fields (kind 141 envelope)
  "upgrade": {...}                 UpgRet fields (kind 0x60 envelope)
  "naviicon": {"form": F, "rgb": [r, g, b]}
                                   a NaviIconResponse (kind 0x62) with one
                                   8x8 PNG of that colour per url the request
                                   asked for, the url given back as sent
                                   ("same"), in capitals ("upper"), with
                                   "http://" in front ("scheme") or with a
                                   final "/" ("slash")
  "appstore": {...}                ResAppStore fields in an "AS" envelope
                                   ("as_enc": "m9"|"plain", default m9)
  "envelope": {"gzip": false, "enc": "plain"|"xor"|"m9", "kind": N}
                                   the envelope of those three; "kind" sets
                                   byte 0 to another kind
A UsData description holds the UsData fields by name; strings are JSON
strings (UTF-8), messages are objects, repeated fields are lists. Each item of
"items" may carry, instead of "res_data":
  "data": {"class": "Xhtml2", "fields": {...}}   the encoded message
  "data_text": "..."                             raw bytes (Latin-1)
  "app_store": {...}                             ResAppStore fields in an "AS"
                                                 envelope ("as_enc": "m9"|"plain")
and is then gzip-compressed when "zip_flag" is set and M9-coded when
"enc_flag" is set.

The log gets one JSON line per request:
  {"method", "path", "headers", "body" (Latin-1),
   "assign": [[name, value], ...]        for a dispatch request, in order,
   "marlo": {...}                        for a user-data query, decoded
   "urlsafe": {...}                      for a URL-safety request (kind 140)
   "upgparam": {...}                     for an upgrade request
   "naviicon": {...}                     for a navigation icon request
   "reqappstore": {...}                  for an app-center request ("AS")
   "syncmsg": {...}, "syncdata": {...}}  for a statistics upload, both decoded
"""

import argparse
import gzip
import json
import os
import re
import socket
import struct
import sys
import threading
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import http_behaviours  # noqa: E402
import httpd  # noqa: E402
import vqproto  # noqa: E402

KEYS = vqproto.load_keys()


class Script:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.text = None
        self.routes = {}
        self.next = {}

    def reply_for(self, path, base):
        with self.lock:
            try:
                with open(self.path, encoding="utf-8") as f:
                    text = f.read()
            except OSError:
                text = ""
            if text != self.text:
                self.text = text
                text = text.replace("{base}", base)
                self.routes = json.loads(text).get("routes", {}) if text.strip() else {}
                self.next = {}
            replies = self.routes.get(path)
            if not replies:
                return None
            i = self.next.get(path, 0)
            self.next[path] = i + 1
            return replies[min(i, len(replies) - 1)]


# ---------------------------------------------------------------- bodies

def to_message(cls, desc):
    """A vqproto message dict from a JSON description of class cls."""
    msg = {}
    fields = {name: (ftype, label) for _, name, ftype, label in vqproto.TABLES[cls]}
    for name, value in desc.items():
        if name not in fields:
            raise vqproto.ProtoError("%s has no field %s" % (cls, name))
        ftype, label = fields[name]
        values = value if label == "rep" else [value]
        out = []
        for v in values:
            if ftype == vqproto.S:
                out.append(v.encode("utf-8"))
            elif ftype == vqproto.B:
                out.append(v.encode("latin-1"))
            elif ftype in (vqproto.I, vqproto.BOOL):
                out.append(v)
            else:
                out.append(to_message(ftype, v))
        msg[name] = out if label == "rep" else out[0]
    return msg


def item_message(desc):
    desc = dict(desc)
    data = None
    if "data" in desc:
        spec = desc.pop("data")
        data = vqproto.encode(spec["class"], to_message(spec["class"], spec.get("fields", {})))
    elif "data_text" in desc:
        data = desc.pop("data_text").encode("latin-1")
    elif "app_store" in desc:
        body = vqproto.encode("ResAppStore", to_message("ResAppStore", desc.pop("app_store")))
        data = vqproto.make_reply("appstore", body, KEYS, enc=desc.pop("as_enc", "m9"))
    desc.pop("as_enc", None)
    msg = to_message("UsItem", desc)
    if data is not None:
        if desc.get("zip_flag"):
            data = gzip.compress(data, mtime=0)
        if desc.get("enc_flag"):
            data = vqproto.m9_encode(data, KEYS["decode"], KEYS)
        msg["res_data"] = data
    return msg


def usdata_body(desc, envelope):
    desc = dict(desc)
    items = [item_message(i) for i in desc.pop("items", [])]
    msg = to_message("UsData", desc)
    msg["items"] = items
    body = vqproto.encode("UsData", msg)
    return vqproto.make_reply("usquery", body, KEYS, envelope.get("gzip", False), envelope.get("enc", "plain"))


def dispatch_body(records):
    out = bytearray()
    for key, value in records:
        for part in (key.encode("latin-1"), value.encode("latin-1")):
            out += len(part).to_bytes(2, "big") + part
    return bytes(out)


def enveloped(op, cls, desc, envelope):
    body = vqproto.encode(cls, to_message(cls, desc))
    out = bytearray(vqproto.make_reply(op, body, KEYS, envelope.get("gzip", False), envelope.get("enc", "xor")))
    if "kind" in envelope:
        out[0] = envelope["kind"]
    return bytes(out)


def png(rgb, side=8):
    """A square picture of one colour."""
    row = b"\x00" + bytes(rgb) * side
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * side)) + chunk(b"IEND", b""))


def navi_icons(desc, request):
    forms = {"same": lambda u: u, "upper": lambda u: u.upper(), "scheme": lambda u: "http://" + u,
             "slash": lambda u: u + "/"}
    give = forms[desc.get("form", "same")]
    icons = []
    for url in (request or {}).get("url", []):
        icons.append({"url": give(url).encode("latin-1"), "img_data": png(desc.get("rgb", [0, 160, 80]))})
    body = vqproto.encode("NaviIconResponse", {"icons": icons})
    return vqproto.make_reply("naviicon", body, KEYS, False, desc.get("enc", "plain"))


def reply_body(reply, entry=None):
    if "naviicon" in reply:
        return navi_icons(reply["naviicon"], (entry or {}).get("naviicon"))
    if "safe" in reply:
        return enveloped("safe141", "URLSafeResponse", reply["safe"], reply.get("envelope", {}))
    if "upgrade" in reply:
        return enveloped("upgrade", "UpgRet", reply["upgrade"], reply.get("envelope", {}))
    if "appstore" in reply:
        body = vqproto.encode("ResAppStore", to_message("ResAppStore", reply["appstore"]))
        return vqproto.make_reply("appstore", body, KEYS, enc=reply.get("as_enc", "m9"))
    if "usdata" in reply:
        return usdata_body(reply["usdata"], reply.get("envelope", {}))
    if "dispatch" in reply:
        body = dispatch_body(reply["dispatch"])
        return body[:reply["cut"]] if "cut" in reply else body
    if "body_hex" in reply:
        return bytes.fromhex(reply["body_hex"])
    return reply.get("body", "").encode("latin-1")


# ---------------------------------------------------------------- requests

ATTRIBUTE = re.compile(r'\s*([^\s=/>]+)="([^"]*)"')


def assign_attributes(text):
    if not text.startswith("<assign "):
        return None
    pos, out = len("<assign") , []
    while True:
        m = ATTRIBUTE.match(text, pos)
        if not m:
            break
        out.append([m.group(1), m.group(2)])
        pos = m.end()
    return out


def decode_request(body):
    entry = {}
    try:
        attrs = assign_attributes(body.decode("utf-8"))
        if attrs is not None:
            entry["assign"] = attrs
            return entry
    except UnicodeDecodeError:
        pass
    for op, key, cls in (("usquery", "marlo", "MarloParam"), ("safe140", "urlsafe", "URLSafeRequest"),
                         ("upgrade", "upgparam", "UpgParam"), ("naviicon", "naviicon", "NaviIconRequest"),
                         ("stats", "syncmsg", "SyncMsg"), ("appstore", "reqappstore", "ReqAppStore")):
        try:
            plain = vqproto.open_request(op, body, KEYS)
            message = vqproto.decode(cls, plain)
            entry[key] = vqproto.to_json(message)
            if cls == "SyncMsg":
                entry["syncdata"] = vqproto.to_json(vqproto.decode("SyncData", message.get("sync_data", b"")))
            break
        except (vqproto.ProtoError, IndexError, ValueError, KeyError, TypeError):
            pass
    return entry


class Behaviour:
    """The module-like object httpd.py's handler asks first."""

    def __init__(self, script, log_path):
        self.script = script
        self.log_lock = threading.Lock()
        self.log = open(log_path, "a", encoding="utf-8")

    def write_log(self, entry):
        with self.log_lock:
            self.log.write(json.dumps(entry) + "\n")
            self.log.flush()

    def handle(self, h):
        # A client that asks to close gets "Connection: close" with the
        # answer, as HTTP/1.1 wants, so it does not send on a closed socket.
        if h.headers.get("Connection", "").lower() == "close" and not getattr(h, "_close_marked", False):
            h._close_marked = True
            plain_end = h.end_headers

            def end_headers():
                h.send_header("Connection", "close")
                plain_end()
            h.end_headers = end_headers
        body = h.read_body()
        entry = {
            "method": h.command,
            "path": h.path,
            "headers": [[k, v] for k, v in h.headers.items()],
            "body": body.decode("latin-1"),
        }
        entry.update(decode_request(body))
        self.write_log(entry)
        path = h.path.split("?", 1)[0]
        base = "http://127.0.0.1:%d" % h.server.server_address[1]
        reply = self.script.reply_for(path, base)
        if reply is None:
            return False
        if reply.get("delay"):
            time.sleep(float(reply["delay"]))
        if reply.get("drop"):
            h.close_connection = True
            try:
                h.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return True
        data = reply_body(reply, entry)
        h.send_response(int(reply.get("status", 200)))
        names = set()
        for name, value in reply.get("headers", []):
            h.send_header(name, value)
            names.add(name.lower())
        if "content-type" not in names:
            h.send_header("Content-Type", "application/octet-stream")
        if "content-length" not in names and "transfer-encoding" not in names:
            h.send_header("Content-Length", str(len(data)))
        h.end_headers()
        h.wfile.write(data)
        return True


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "body":
        print(reply_body(json.loads(sys.argv[2])).hex())
        return
    parser = argparse.ArgumentParser(description="scriptable user-data and dispatch peer")
    parser.add_argument("--script", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()

    behaviour = Behaviour(Script(args.script), args.log)
    server = httpd.Server(("127.0.0.1", args.port), httpd.DEFAULT_ROOT, None, [behaviour, http_behaviours])

    httpd.serve(server)


if __name__ == "__main__":
    main()
