"""Documents the engine must rewrite before it parses them (loaded with --with).

Python 3 standard library only; every body is written out by hand from the
recoded page format's tables (see the comments), never produced by the
browser's own code. Paths:
  /recoded/<name>         a recoded page, header "ProxyRecoded: 1", whole
  /recoded/<name>?bytes=1 the same, one byte per chunk
  /feed/<name>            an "application/rss+xml" feed
  /xml/<name>             XML in a Chinese encoding (GBK, Big5), or a WML type
  /post                   answers any form post with a small page (the base
                          peer logs its body and headers)
"""

import urllib.parse


def a(text):
    """An 'A' string: one byte per character, ended by 0xFF."""
    return b"A" + text.encode("latin-1") + b"\xff"


def b16(*units):
    """A 'B' string: 16-bit little-endian units, ended by 0xFFFF."""
    return b"B" + b"".join(bytes([u & 0xFF, u >> 8]) for u in units) + b"\xff\xff"


# Tag codes: 3 a, 8 b, 13 body, 31 form, 46 input, 54 meta, 61 p, 66 script;
# 128 + code ends it. Attribute codes: 38 method (1 = POST), 134 name,
# 148 value; 254 a named attribute (name, value); 0 ends the list.
RECODED = {
    # <a></a>
    "tags": bytes([3, 0, 131]),
    # a GBK page: meta content charset, text 北京, a form posting q=北 to /post
    "gbk-form": bytes([54, 254]) + a("content") + a("text/html; CHARSET = 'gbk'") + bytes([0, 13, 0, 61, 0, 1])
    + b16(0x5317, 0x4EAC) + bytes([189, 31, 254]) + a("action") + a("/post") + bytes([38, 1, 0, 46, 134]) + a("q")
    + bytes([148]) + b16(0x5317) + bytes([0, 159, 141]),
    # a script that writes <i>w</i>, then <b></b>
    "write": bytes([66, 0, 1]) + a("document.write('<i>w</i>');") + bytes([194, 8, 0, 136]),
}

FEEDS = {
    # a link with spaces and line breaks around an address of this peer, a
    # relative link, and links that must stay text
    "links": b"<?xml version='1.0'?><rss><channel><title>News &amp; more</title>"
    b"<link>\n   /target/abs?x=1  \n</link><item><link> item/2 </link></item>"
    b"<item><link><b>x</b>/target/no</link><LINK>/target/no</LINK>"
    b"<link>javascript:alert(1)</link></item></channel></rss>",
    # an external entity naming a path of this peer: never fetched
    "entity": b"<?xml version='1.0'?><!DOCTYPE rss [<!ENTITY e SYSTEM '/target/entity'>]>"
    b"<rss><title>a&e;b</title></rss>",
}

# 北 is B1 B1 in GBK and A5 5F in Big5.
XML = {
    "gbk": ("text/xml", b"<?xml version='1.0' encoding='GBK'?><r>\xb1\xb1</r>"),
    "big5": ("text/xml", b"<?xml version='1.0' encoding='Big5'?><r>\xa5\x5f</r>"),
    "wml": ("TEXT/VND.WAP.WML", b"<?xml version='1.0' encoding='GBK'?><wml><card>\xb1\xb1</card></wml>"),
}


def send(h, body, ctype, extra=()):
    h.send_response(200)
    h.send_header("Content-Type", ctype)
    for name, value in extra:
        h.send_header(name, value)
    h.send_header("Content-Length", str(len(body)))
    h.end_headers()
    h.wfile.write(body)


def send_bytewise(h, body, ctype, extra=()):
    h.send_response(200)
    h.send_header("Content-Type", ctype)
    for name, value in extra:
        h.send_header(name, value)
    h.send_header("Transfer-Encoding", "chunked")
    h.end_headers()
    for byte in body:
        h.wfile.write(b"1\r\n" + bytes([byte]) + b"\r\n")
        h.wfile.flush()
    h.wfile.write(b"0\r\n\r\n")


def handle(h):
    url = urllib.parse.urlsplit(h.path)
    query = urllib.parse.parse_qs(url.query)
    parts = url.path.split("/")
    if len(parts) == 3 and parts[1] == "recoded" and parts[2] in RECODED:
        body = RECODED[parts[2]]
        extra = [("ProxyRecoded", "1")]
        if query.get("bytes") == ["1"]:
            send_bytewise(h, body, "text/html", extra)
        else:
            send(h, body, "text/html", extra)
        return True
    if len(parts) == 3 and parts[1] == "feed" and parts[2] in FEEDS:
        send(h, FEEDS[parts[2]], "application/rss+xml")
        return True
    if len(parts) == 3 and parts[1] == "xml" and parts[2] in XML:
        ctype, body = XML[parts[2]]
        send(h, body, ctype)
        return True
    if url.path == "/post" or url.path.startswith("/target/"):
        send(h, b"<html><body>ok</body></html>", "text/html; charset=utf-8")
        return True
    return False
