"""Chained article pages of the read-ahead tests (loaded with --with).

Python 3 standard library only. Paths:
  /article/N        N = 1..12: a page marked for phones ("MobileOptimized"),
                    its text "page N", a style sheet, a "下一页" link to
                    page N+1 (none on page 12), a ">" link to /article/other
                    and a "上一页" link back
  /article/style.css  a small style sheet
  /desktop/N        an unmarked page with a "下一页" link to /desktop/N+1
  /pick             one page with the labels "下一章" (/pick/chapter), ">"
                    (/pick/arrow), "下一页" (/pick/first), a second
                    "下一页" (/pick/second), and "下一页" links to another
                    site, to "javascript:" and to "ext:startpage"
  /pick/<name>      a small page
  /hold/1           a marked page whose "下一页" leads to /hold/2
  /hold/2           the head of a page, then silence (until the peer stops)
  /chain/foreign    a marked page whose "下一页" leads to the same host on
                    another port (another site)
  /chain/frames     a marked page whose "下一页" leads to /chain/frameset
  /chain/frameset   a page of two frames (/pick/a, /pick/b)
  /chain/desktop    a marked page whose "下一页" leads to /desktop/1 (a page
                    not marked for phones)
  /tall/N           N = 1..14: a marked page whose text block "page N" is
                    1000 px high, a "下一页" link to page N+1 (none on 14)
  /long/N           N = 1..6: a marked page of 40 lines of text of many
                    lengths (its height follows the layout width), the last
                    line (the longest) of class "mark", a "下一页" link to page N+1
  /rebase/one/p1    a marked page whose "下一页" is "../two/p2" (relative)
  /rebase/two/p2    a marked page with relative addresses: a link "p3?x=1",
                    an image "pic.png", a link "#here", a "下一页" "p3"
  /rebase/two/p3    the last page (no next link)
  /rebase/*/pic.png a 1x1 PNG (logged like every request)
  /huge/V/N         N = 1..14: as /tall/N with a text block 7000 px high and
                    "下一页" to /huge/V/N+1; the second request of page 1 (V
                    "top") or of page 11 (V "bottom") is answered with
                    /chain/frameset's page of frames instead
"""

import struct
import threading
import zlib

import http_behaviours
NEXT = "下一页"


def send(h, body, ctype="text/html; charset=utf-8", store=True):
    data = body.encode("utf-8") if isinstance(body, str) else body
    h.send_response(200)
    h.send_header("Content-Type", ctype)
    if not store:
        h.send_header("Cache-Control", "no-store")
    h.send_header("Content-Length", str(len(data)))
    h.end_headers()
    h.wfile.write(data)


def article(n):
    links = ['<a id="prev" href="/article/%d">上一页</a>' % (n - 1) if n > 1 else ""]
    if n < 12:
        links.append('<a id="next" href="/article/%d">%s</a>' % (n + 1, NEXT))
    links.append('<a id="other" href="/article/other">&gt;</a>')
    return ('<html><head><meta name="MobileOptimized" content="240"><title>Article %d</title>'
            '<link rel="stylesheet" href="/article/style.css"></head>'
            '<body><p id="text">page %d</p>%s</body></html>' % (n, n, " ".join(links)))


def desktop(n):
    return ('<html><head><title>Desktop %d</title></head><body><p>desktop %d</p>'
            '<a id="next" href="/desktop/%d">%s</a></body></html>' % (n, n, n + 1, NEXT))


PICK = ('<html><head><meta name="MobileOptimized" content="240"><title>Pick</title></head><body>'
        '<a href="/pick/chapter">下一章</a> <a href="/pick/arrow">&gt;</a>'
        '<a id="first" href="/pick/first">%s</a> <a id="second" href="/pick/second"> %s </a>'
        # Last, so that each would win were it taken.
        '<a href="http://foreign.invalid/next">%s</a>'
        '<a href="JavaScript:void(0)">%s</a>'
        '<a href="ext:startpage">%s</a>'
        '</body></html>') % (NEXT, NEXT, NEXT, NEXT, NEXT)


def marked(text, next_href):
    """A page marked for phones with one "下一页" link."""
    return ('<html><head><meta name="MobileOptimized" content="240"></head><body><p id="text">%s</p>'
            '<a id="next" href="%s">%s</a></body></html>' % (text, next_href, NEXT))


MARKED = {
    "/hold/1": ("hold", "/hold/2"),
    "/chain/foreign": ("near", "http://127.0.0.1:1/chain/away"),
    "/chain/frames": ("before frames", "/chain/frameset"),
    "/chain/desktop": ("before desktop", "/desktop/1"),
    "/rebase/one/p1": ("rebase one", "../two/p2"),
}

def png():
    """A 1x1 grey PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    header = struct.pack(">IIBBBBB", 1, 1, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"\x00\x80\x80\x80"))
            + chunk(b"IEND", b""))


PNG = png()


def tall(n):
    link = '<a id="next" href="/tall/%d">%s</a>' % (n + 1, NEXT) if n < 14 else ""
    return ('<html><head><meta name="MobileOptimized" content="240"></head><body style="margin:0">'
            '<div id="text" style="height:1000px">page %d</div>%s</body></html>' % (n, link))


HUGE_FRAMES = {"top": 1, "bottom": 11}
HUGE_ASKED = {}
HUGE_LOCK = threading.Lock()
FRAMESET = '<html><frameset cols="50%,50%"><frame src="/pick/a"><frame src="/pick/b"></frameset></html>'


def huge(variant, n):
    """Page n of a /huge chain, or the page of frames on its turn."""
    with HUGE_LOCK:
        asked = HUGE_ASKED[(variant, n)] = HUGE_ASKED.get((variant, n), 0) + 1
    if HUGE_FRAMES.get(variant) == n and asked == 2:
        return FRAMESET
    link = '<a id="next" href="/huge/%s/%d">%s</a>' % (variant, n + 1, NEXT) if n < 14 else ""
    return ('<html><head><meta name="MobileOptimized" content="240"></head><body style="margin:0">'
            '<div id="text" style="height:7000px">page %d</div>%s</body></html>' % (n, link))


def long_page(n):
    lines = []
    for k in range(40):
        words = " ".join("word%d" % w for w in range(90 if k == 39 else 5 + (k * 13) % 70))
        cls = ' class="mark"' if k == 39 else ""
        lines.append('<div%s>page %d line %d %s</div>' % (cls, n, k, words))
    link = '<a id="next" href="/long/%d">%s</a>' % (n + 1, NEXT) if n < 6 else ""
    return ('<html><head><meta name="MobileOptimized" content="240"></head><body style="margin:0">'
            '%s%s</body></html>' % ("".join(lines), link))


REBASE_P2 = ('<html><head><meta name="MobileOptimized" content="240"></head><body>'
             '<p id="text">rebase two</p><a id="rel" href="p3?x=1">three</a>'
             '<img id="pic" src="pic.png" width="1" height="1"><a id="frag" href="#here">here</a>'
             '<a id="next" href="p3">%s</a></body></html>') % NEXT


def handle(h):
    path = h.path.split("?")[0]
    if path == "/article/style.css":
        send(h, "p { margin: 4px }", "text/css")
        return True
    if path.startswith("/article/"):
        name = path[len("/article/"):]
        if name.isdigit() and 1 <= int(name) <= 12:
            send(h, article(int(name)))
        else:
            send(h, "<html><body><p id='text'>%s</p></body></html>" % name)
        return True
    if path.startswith("/desktop/") and path[len("/desktop/"):].isdigit():
        send(h, desktop(int(path[len("/desktop/"):])))
        return True
    if path == "/pick":
        send(h, PICK)
        return True
    if path.startswith("/pick/"):
        send(h, "<html><body><p id='text'>%s</p></body></html>" % path[len("/pick/"):])
        return True
    if path in MARKED:
        send(h, marked(*MARKED[path]))
        return True
    if path.startswith("/tall/") and path[len("/tall/"):].isdigit() and 1 <= int(path[len("/tall/"):]) <= 14:
        send(h, tall(int(path[len("/tall/"):])))
        return True
    if path.startswith("/long/") and path[len("/long/"):].isdigit() and 1 <= int(path[len("/long/"):]) <= 6:
        send(h, long_page(int(path[len("/long/"):])))
        return True
    parts = path.split("/")
    if len(parts) == 4 and parts[1] == "huge" and parts[2] in HUGE_FRAMES and parts[3].isdigit() and 1 <= int(parts[3]) <= 14:
        # Each load asks again: the second answer differs.
        send(h, huge(parts[2], int(parts[3])), store=False)
        return True
    if path == "/rebase/two/p2":
        send(h, REBASE_P2)
        return True
    if path == "/rebase/two/p3":
        send(h, '<html><head><meta name="MobileOptimized" content="240"></head><body><p id="text">rebase three</p></body></html>')
        return True
    if path.startswith("/rebase/") and path.endswith("/pic.png"):
        send(h, PNG, "image/png")
        return True
    if path == "/chain/frameset":
        send(h, FRAMESET)
        return True
    if path == "/hold/2":
        h.send_response(200)
        h.send_header("Content-Type", "text/html; charset=utf-8")
        h.send_header("Content-Length", "5000")
        h.end_headers()
        h.wfile.write(b"<html><body><p>held")
        h.wfile.flush()
        http_behaviours.STOP.wait(60)
        return True
    return False
