#!/usr/bin/env python3
"""Writes the user data the bundle ships, so that a first start without a
reachable user-data server has an identity, a server list, the start page
and a search-engine list, and goes straight to the pages.

Run from the repository root: python3 scripts/make_default_usdata.py
"""
import os
import struct
import zlib

OUT = os.path.join("res", "Brisenda", "usdata3")
SETTINGS = os.path.join("res", "Brisenda", "setting", "defsetting.ini")

# Shown name, search address ("%s" is the search text), icon colour.
ENGINES = [
    ("DuckDuckGo", "https://duckduckgo.com/html/?q=%s", (222, 88, 51)),
    ("Wikipedia", "https://en.wikipedia.org/w/index.php?search=%s", (90, 90, 90)),
    ("Python docs", "https://docs.python.org/3/search.html?q=%s", (55, 118, 171)),
]

# The start page, an XHTML page message as the user-data service delivers
# it: the tabs (sites, apps, community), the slot grid the browser fills,
# the app center's pane and the community frame.
NAVI_TITLE = "Home"
NAVI_PAGE = """<?xml version="1.0" encoding="utf-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head>
<meta name="viewport" content="width=device-width"/><title>Home</title>
<style>
body { font-family: sans-serif; margin: 0; background: #f4f2ef; color: #555; }
#tabs { text-align: center; padding: 14px 0 6px 0; }
vqtab { display: inline-block; margin: 0 6px; padding: 8px 22px; border-radius: 16px;
    background: #e4dfd6; color: #5a5348; font-size: 17px; }
vqtab.current { background: #6b7f99; color: #fff; }
#naviPane { text-align: center; padding: 10px 0; }
vqmynavi { display: block; }
.pane { display: none; }
.pane.current { display: block; }
#appBoxContainer { min-height: 200px; }
#appTools { padding: 6px 16px; color: #5a5348; }
#appTools a { display: inline-block; min-width: 28px; margin: 0 6px; padding: 8px 16px; border-radius: 16px;
    background: #d8e0c8; color: #4d5a3a; text-decoration: none; text-align: center; font-size: 17px; }
vqappitem { position: relative; }
vqappitem[vqappstatus="manage"]:not([index="-1"])::before { content: "×"; position: absolute; left: 0; top: 0;
    width: 30px; height: 30px; line-height: 28px; border-radius: 15px; background: #c0574a; color: #fff;
    text-align: center; font-size: 24px; }
#tarnisjumppage { border: none; width: 100%; height: 600px; }
</style></head>
<body>
<div id="tabs"><vqtab id="mynavi" class="current">Sites</vqtab><vqtab id="appcenter">Apps</vqtab><vqtab id="tarnis">Community</vqtab></div>
<div id="naviPane" class="pane current"><vqmynavi id="vq_mynavi"></vqmynavi></div>
<div id="appcenterPane" class="pane"><div id="appBoxContainer"><vqappbox id="appBox" appBoxState="normal" from="0" to="0"></vqappbox></div>
<p id="appTools"><span id="appItemNums">0</span> <a id="addAppItem" href="#">+</a> <a id="manageAppItem" href="#">...</a></p></div>
<div id="tarnisPane" class="pane"><iframe id="tarnisjumppage" src="about:blank"></iframe></div>
<script>
(function () {
    var panes = { mynavi: "naviPane", appcenter: "appcenterPane", tarnis: "tarnisPane" };
    function show(id) {
        for (var tab in panes) {
            document.getElementById(tab).className = tab === id ? "current" : "";
            document.getElementById(panes[tab]).className = tab === id ? "pane current" : "pane";
        }
    }
    for (var tab in panes)
        document.getElementById(tab).addEventListener("click", function () { show(this.id); });
    // The app box's state and the range of items it shows.
    window.setAppBoxState = function (state, from, to) {
        var box = document.getElementById("appBox");
        box.setAttribute("appBoxState", state);
        box.setAttribute("from", String(from));
        box.setAttribute("to", String(to));
    };
    // "+" leads to the app center's web page, whose address the app box puts on it.
    document.getElementById("addAppItem").addEventListener("click", function () {
        var address = this.getAttribute("appCenterUrl");
        if (address)
            this.setAttribute("href", address);
    });
    document.getElementById("manageAppItem").addEventListener("click", function (event) {
        event.preventDefault();
        var box = document.getElementById("appBox");
        window.setAppBoxState(box.getAttribute("appBoxState") === "manage" ? "normal" : "manage",
            box.getAttribute("from"), box.getAttribute("to"));
    });
})();
</script>
</body></html>
"""

# Far in the past: every shipped resource is due at the first update check.
SHIPPED_TIME = "1.00"


def setting(key):
    """The first value of key in the default settings."""
    with open(SETTINGS, encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + "="):
                return line.split("=", 1)[1].strip().strip('"')
    raise SystemExit("no %s in %s" % (key, SETTINGS))


def scramble(data, key):
    """The data XOR the 8-byte key, then two check bytes."""
    out = bytearray(b ^ key[i % 8] for i, b in enumerate(data))
    x = 0
    for b in data:
        x ^= b
    out += bytes([x ^ key[0], x ^ key[1]])
    if out[:3] == b"m90":
        raise SystemExit("scrambled data would read as the other codec")
    return bytes(out)


def varint(n):
    out = bytearray()
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def field(number, payload):
    """A length-delimited field (wire type 2)."""
    return varint(number << 3 | 2) + varint(len(payload)) + payload


def icon(colour, size=16):
    """A round badge in the engine's colour, as PNG."""
    rows = bytearray()
    c = (size - 1) / 2
    for y in range(size):
        rows.append(0)
        for x in range(size):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if d <= c - 0.5:
                shade = 1.0 - 0.25 * (y / size)
                rows.extend(bytes([int(v * shade) for v in colour]) + b"\xff")
            elif d <= c + 0.5:
                rows.extend(bytes(colour) + b"\x80")
            else:
                rows.extend(b"\0\0\0\0")

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def search_site():
    items = b""
    for name, href, colour in ENGINES:
        item = field(1, name.encode()) + field(2, href.encode()) + field(3, icon(colour))
        items += field(1, item)
    return items


def navi_page():
    """The start page message: ptext (1) and ptitle (3)."""
    return field(1, NAVI_PAGE.encode()) + field(3, NAVI_TITLE.encode())


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    key = bytes.fromhex(setting("XorKey"))
    os.makedirs(OUT, exist_ok=True)
    resources = {"lp_navi": navi_page(), "sl_start_search": search_site()}
    for name, data in resources.items():
        write(name, scramble(data, key))
        write("init_" + name, scramble(data, key))
    write("usbaseinfo.ini", b"".join(line.encode() + b"\n" for line in [
        "[UsBaseInfoBegin]", "sn=default", "sn2=", "dn=", "extParam=", "cpParam=", "stFlag=0",
        "urlCmdMethod=", "urlCmdParam1=", "urlCmdUploadUrl=", "flCloseFlag=0", "flInternal=0",
        "statsSwitch=1", "[UsBaseInfoEnd]"]))
    query = setting("UsQueryAddr")
    lines = ["[VersionBegin]", "ver=8.0.0.1", "[VersionEnd]", "[ServerResBegin]",
             "type=0;url=%s;cyc=86400;ltt=%s;upload=;count=%d" % (query, SHIPPED_TIME, len(resources))]
    lines += ["item=%s;info=;cyc=10800;ltt=%s" % (name, SHIPPED_TIME) for name in resources]
    lines.append("[ServerResEnd]")
    write("usreslist.ini", b"".join(line.encode() + b"\n" for line in lines))


if __name__ == "__main__":
    main()
