"""A log-in site of the form-saving tests (loaded with --with).

Python 3 standard library only. Every request, the POSTed bodies with
them, is in the peer's log. Paths:
  /login        a form "login" (POST to /login.php?from=page) with a user
                name, a password, a "remember" check box, a "lang" list and
                a submit button; a script counts the input and change events
                it sees into the element #events
  /register     a form with two password fields (POST to /login.php)
  /pin          a form whose only text field is a password (POST to /pin.php)
  /login.php, /pin.php   answer "welcome"
"""

EVENTS = ('<p id="events">0</p><script>var n = 0;'
          'function seen() { document.getElementById("events").textContent = String(++n); }'
          'document.addEventListener("input", seen, true); document.addEventListener("change", seen, true);'
          '</script>')

LOGIN = ('<html><head><title>Log in</title></head><body>'
         '<form name="login" method="post" action="/login.php?from=page">'
         '<input type="text" name="user" id="user">'
         '<input type="password" name="pass" id="pass">'
         '<input type="checkbox" name="remember" id="remember">'
         '<select name="lang" id="lang"><option>en</option><option>zh</option><option>fr</option></select>'
         '<input type="submit" id="go" value="Log in">'
         '</form>' + EVENTS + '</body></html>')

REGISTER = ('<html><body><form method="post" action="/login.php">'
            '<input type="text" name="user" id="user"><input type="password" name="pass" id="pass">'
            '<input type="password" name="again" id="again"><input type="submit" id="go">'
            '</form></body></html>')

PIN = ('<html><body><form method="post" action="/pin.php">'
       '<input type="password" name="pin" id="pin"><input type="submit" id="go">'
       '</form></body></html>')


def send(h, body):
    data = body.encode("utf-8")
    h.send_response(200)
    h.send_header("Content-Type", "text/html; charset=utf-8")
    h.send_header("Content-Length", str(len(data)))
    h.end_headers()
    h.wfile.write(data)


def handle(h):
    path = h.path.split("?")[0]
    pages = {"/login": LOGIN, "/register": REGISTER, "/pin": PIN}
    if path in pages:
        send(h, pages[path])
        return True
    if path in ("/login.php", "/pin.php"):
        h.read_body()
        send(h, '<html><body><p id="text">welcome</p></body></html>')
        return True
    return False
