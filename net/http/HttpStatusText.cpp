/*
 * Turns a numeric status into fixed English text in two steps: an exact match in a switch, then a
 * range test on the hundreds for whatever the switch did not take. It keeps no state and has no
 * failure result, so a caller gets non-empty text for any int and cannot tell from it whether the
 * code was known.
 */
#include "net/http/HttpStatusText.h"

namespace VqNet {

QString statusTextForCode(int code)
{
    switch (code) {
    case 100: return QStringLiteral("continue");
    case 101: return QStringLiteral("switching protocols");
    // Some wordings differ from the usual reason phrases (200 gives "no error", not "OK"), so the
    // result does not reproduce a server's own status line.
    case 200: return QStringLiteral("no error");
    case 201: return QStringLiteral("created");
    case 202: return QStringLiteral("accepted");
    case 203: return QStringLiteral("non-authoritative information");
    case 204: return QStringLiteral("no content");
    case 205: return QStringLiteral("reset content");
    case 206: return QStringLiteral("partial content");
    case 300: return QStringLiteral("multiple choices");
    case 301: return QStringLiteral("moved permanently");
    case 302: return QStringLiteral("found");
    case 303: return QStringLiteral("see other");
    case 304: return QStringLiteral("not modified");
    case 305: return QStringLiteral("needs proxy");
    // 306 has no case between 305 and 307, so it drops through to the 300 to 399 test and gives
    // "redirected".
    case 307: return QStringLiteral("temporarily redirected");
    case 308: return QStringLiteral("permanently redirected");
    case 400: return QStringLiteral("bad request");
    case 401: return QStringLiteral("unauthorized");
    case 402: return QStringLiteral("payment required");
    case 403: return QStringLiteral("forbidden");
    case 404: return QStringLiteral("not found");
    case 405: return QStringLiteral("method not allowed");
    case 406: return QStringLiteral("unacceptable");
    case 407: return QStringLiteral("proxy authentication required");
    case 408: return QStringLiteral("request timed out");
    case 409: return QStringLiteral("conflict");
    case 410: return QStringLiteral("no longer exists");
    case 411: return QStringLiteral("length required");
    case 412: return QStringLiteral("precondition failed");
    case 413: return QStringLiteral("request too large");
    case 414: return QStringLiteral("requested URL too long");
    case 415: return QStringLiteral("unsupported media type");
    case 416: return QStringLiteral("requested range not satisfiable");
    case 417: return QStringLiteral("expectation failed");
    case 500: return QStringLiteral("internal server error");
    case 501: return QStringLiteral("unimplemented");
    case 502: return QStringLiteral("bad gateway");
    case 503: return QStringLiteral("service unavailable");
    case 504: return QStringLiteral("gateway timed out");
    case 505: return QStringLiteral("unsupported version");
    default:
        break;
    }
    // Reached only by codes without a case: 418 fails the first three tests, passes 400 <= 418 <
    // 500 and gives "client error".
    if (code >= 100 && code < 200)
        return QStringLiteral("informational");
    if (code >= 200 && code < 300)
        return QStringLiteral("success");
    if (code >= 300 && code < 400)
        return QStringLiteral("redirected");
    if (code >= 400 && code < 500)
        return QStringLiteral("client error");
    // No range test here: besides 500 and up, such as 599 or 600, this also takes everything below
    // 100, including 0 and negative numbers.
    return QStringLiteral("server error");
}

} // namespace VqNet
