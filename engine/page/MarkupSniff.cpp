/*
 * Judges raw reply bytes by skipping to the body, finding its first "<" and comparing what follows
 * with declaration marks and a tag list. It works on views into the caller's buffer and keeps no
 * state.
 */
#include "engine/page/MarkupSniff.h"

#include <cstring>
#include <string_view>

namespace {

// Entries must be lower case, since only the page's byte is folded before the comparison.
const char* const kNames[] = {
    "xml", "wml", "xhtml", "html", "frameset", "body", "head", "script", "iframe", "a", "img", "table", "title",
    "link", "base", "style", "div", "p", "font", "applet", "meta", "center", "form", "isindex", "h1", "h2", "h3",
    "h4", "h5", "h6", "b", "pre",
};

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

bool sniffMarkupBody(const char* data, size_t length)
{
    if (!data || length == 0)
        return false;
    const std::string_view all(data, length);
    const size_t blank = all.find("\r\n\r\n");
    if (blank == std::string_view::npos)
        return false;
    const std::string_view body = all.substr(blank + 4);
    // The first "<" with at least one byte after it.
    const size_t lt = body.find('<');
    if (lt == std::string_view::npos || lt + 1 >= body.size())
        return false;
    const std::string_view rest = body.substr(lt + 1);
    if (rest[0] == '?' || rest[0] == '!')
        return true;
    for (const char* name : kNames) {
        const size_t n = std::strlen(name);
        // Needs one byte beyond the name, because rest[n] is read below.
        if (rest.size() < n + 1)
            continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = lower(rest[i]) == name[i];
        // The delimiter stops prefix matches: "<br>" agrees with "b", but the next byte is 'r', so
        // it is not accepted.
        if (same && (rest[n] == ' ' || rest[n] == '>'))
            return true;
    }
    return false;
}
