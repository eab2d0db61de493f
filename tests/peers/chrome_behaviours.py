"""Pages for the browser's window tests (use with httpd.py --with chrome_behaviours).

  /coloured?delay=S&colour=RRGGBB&title=T
        after S seconds (default 0) an HTML page titled T (default "测试页")
        whose body is one block of the colour (default 00a050) filling the
        page, 2000 pixels high
"""

import html
import urllib.parse

import http_behaviours


def handle(h):
    parsed = urllib.parse.urlsplit(h.path)
    if parsed.path != "/coloured":
        return False
    query = urllib.parse.parse_qs(parsed.query)
    delay = float(query.get("delay", ["0"])[0])
    colour = query.get("colour", ["00a050"])[0]
    title = query.get("title", ["测试页"])[0]
    if delay and http_behaviours.STOP.wait(delay):
        return True
    body = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%s</title></head>"
            "<body style=\"margin:0\"><div style=\"background:#%s;height:2000px\"></div></body></html>"
            % (html.escape(title), html.escape(colour))).encode("utf-8")
    h.send_response(200)
    h.send_header("Content-Type", "text/html; charset=utf-8")
    h.send_header("Content-Length", str(len(body)))
    h.end_headers()
    h.wfile.write(body)
    return True
