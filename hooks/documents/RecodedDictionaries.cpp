/*
 * Turns the numeric codes of the recoded page format into tag names, attribute names, value kinds
 * and enumerated values. The arrays at the top are in code order, an entry's code being its index
 * plus the first code of its range, and Tables copies them into arrays indexed by the code itself.
 * The lookups share one Tables object and return references that stay valid for the life of the
 * process. A name inserted in the middle of a list would shift the codes of all names after it.
 */
#include "hooks/documents/RecodedDictionaries.h"

#include <array>
#include <vector>

namespace recoded {
namespace {

// The code is the index plus 3: "body", at index 10, has code 13. One more name would take code 89
// and overwrite the DOCTYPE entry, which is set before this list is copied.
constexpr const char* kTags[] = {"a", "abbr", "address", "applet", "area", "b", "base", "basefont", "big",
    "blockquote", "body", "br", "button", "caption", "center", "cite", "code", "col", "colgroup", "dd", "del",
    "dfn", "div", "dl", "dt", "em", "fieldset", "font", "form", "frame", "frameset", "h1", "h2", "h3", "h4", "h5",
    "h6", "head", "hr", "html", "i", "iframe", "img", "input", "ins", "kbd", "label", "legend", "li", "link",
    "map", "meta", "noframes", "noscript", "object", "ol", "optgroup", "option", "p", "param", "pre", "q", "s",
    "script", "select", "small", "span", "strike", "strong", "style", "sub", "sup", "table", "tbody", "td",
    "textarea", "tfoot", "th", "thead", "title", "tr", "tt", "u", "ul", "var", "xml"}; // codes 3..88

constexpr const char* kNoValue[] = {"checked", "compact", "declare", "defer", "disabled", "ismap", "multiple",
    "nohref", "noresize", "noshade", "nowrap", "readonly", "selected"}; // 1..13
// The order is shared with kValueLists: "method", at index 6, has code 38 and the seventh value
// list. Both lists have to change together.
constexpr const char* kEnumerated[] = {"align", "clear", "dir", "enctype", "frame", "frameborder", "method",
    "rules", "scope", "scrolling", "shape", "valign", "valuetype", "char", "target"}; // 32..46
constexpr const char* kNumber[] = {"border", "cellpadding", "cellspacing", "charoff", "height", "hspace",
    "marginheight", "marginwidth", "size", "vspace", "width", "colspan", "maxlength", "rowspan", "span", "start",
    "tabindex"}; // 64..80
constexpr const char* kColour[] = {"color", "bgcolor", "link", "alink", "text", "vlink"}; // 96..101
constexpr const char* kString[] = {"alt", "background", "class", "href", "http-equiv", "id", "name", "onblur",
    "onchange", "onclick", "onfocus", "onkeydown", "onkeypress", "onmousedown", "onmouseover", "rel", "src",
    "style", "title", "type", "value"}; // 128..148

// Value lists of codes 32..46 (45 has none: its byte is the character).
const std::vector<std::vector<const char*>> kValueLists = {
    {"top", "bottom", "middle", "left", "right", "center", "justify", "char"},
    {"left", "all", "right", "none"},
    {"ltr", "rtl"},
    {"application/x-www-form-urlencoded", "multipart/form-data", "text/plain"},
    {"void", "above", "below", "hsides", "lhs", "rhs", "vsides", "box", "border"},
    {"void", "above"},
    {"GET", "POST", "PUSH", "DELETE"},
    {"none", "groups", "rows", "cols", "all"},
    {"yes", "no", "auto", "_blank"},
    {"yes", "no", "auto"},
    {"rect", "circle", "poly", "default"},
    {"top", "middle", "bottom", "baseline"},
    {"top", "middle", "bottom"},
    {},
    {"_blank", "_self", "_parent", "_top"},
};

struct Tables {
    std::array<QString, 128> tags;
    std::array<QString, 152> attributes;
    std::array<ValueKind, 152> kinds;
    std::vector<std::vector<QString>> values;

    Tables()
    {
        // Done before the ranges are filled, so that the codes between them, such as 14..31, keep
        // Empty. Without it those entries would hold indeterminate values, as the array doesn't
        // initialise them.
        kinds.fill(ValueKind::Empty);
        tags[1] = tags[2] = QStringLiteral("#text");
        tags[89] = QStringLiteral("DOCTYPE");
        for (size_t i = 0; i < std::size(kTags); ++i)
            tags[3 + i] = QString::fromLatin1(kTags[i]);
        // Gives each name and its kind the code first + i: in the call with 64, "width" at index
        // 10 gets code 74.
        auto fill = [this](int first, const auto& names, ValueKind kind) {
            for (size_t i = 0; i < std::size(names); ++i) {
                attributes[first + i] = QString::fromLatin1(names[i]);
                kinds[first + i] = kind;
            }
        };
        fill(1, kNoValue, ValueKind::None);
        fill(32, kEnumerated, ValueKind::Enumerated);
        fill(64, kNumber, ValueKind::Number);
        fill(96, kColour, ValueKind::Colour);
        fill(128, kString, ValueKind::String);
        for (const auto& list : kValueLists) {
            std::vector<QString> made;
            for (const char* v : list)
                made.push_back(QString::fromLatin1(v));
            values.push_back(std::move(made));
        }
    }
};

// Not to be called while another file's globals are being initialised: kValueLists is itself
// filled at start-up and might still be empty then, and the tables are built only once.
const Tables& tables()
{
    // Built on first use and kept for the process.
    static const Tables* made = new Tables;
    return *made;
}

// The lookups return references, so their answer for an unknown code has to be an object that
// outlives the call.
const QString& empty()
{
    static const QString* e = new QString;
    return *e;
}

} // namespace

const QString& tagName(int code)
{
    if (code < 0 || code >= 128 || code == 89)
        return empty();
    return tables().tags[size_t(code)];
}

const QString& attributeName(int code)
{
    if (code < 0 || code >= 152)
        return empty();
    return tables().attributes[size_t(code)];
}

ValueKind valueKind(int code)
{
    if (code < 0 || code >= 152)
        return ValueKind::Empty;
    return tables().kinds[size_t(code)];
}

// Attribute 38 with v = 1 gives index 6, the list of "method", and so "POST". Attribute 45 has an
// empty list and gives an empty string for every v.
const QString& enumeratedValue(int attribute, int v)
{
    const size_t index = size_t(attribute - 32);
    if (attribute < 32 || index >= tables().values.size())
        return empty();
    const auto& list = tables().values[index];
    if (v < 0 || size_t(v) >= list.size())
        return empty();
    return list[size_t(v)];
}

} // namespace recoded
