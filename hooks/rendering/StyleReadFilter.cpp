/*
 * Runs a script inside a frame that walks its style sheets together with the user sheet and
 * answers with lines of keys, then sorts those lines into one key set for the z-index and one for
 * the underline. The filter is built first by of() and then asked by reads() for each element,
 * which compares the tag, attribute names, id and classes with both sets. Until of() reaches its
 * last step the filter stands for every element, so a failure on the way costs more style reads.
 * The sets are a snapshot: sheets that change later need a new filter.
 */
#include "hooks/rendering/StyleReadFilter.h"

#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {

// Answers "*" (every element) or a key a line, after the value it is for
// ("z" the z-index, "u" the underline): "t type", "i id", "c class",
// "a attribute". Rules are read whatever their media, so a key is never
// missing when the media changes; the engine's own underlined elements and
// the inline and presentational values are keys of their own.
const char kKeysScript[] = R"JS((function (userSheet) {
    var zIndex = /z-index/;
    var underline = /text-decoration|text-underline|text-line-through|text-overline/;
    var keys = ['z a style', 'u a style', 'u a text-decoration', 'z a z-index', 'u t a', 'u t area', 'u t link', 'u t ins', 'u t u'];
    // The values the declarations name: "z", "u", both or none.
    function relevant(style) {
        var values = '';
        for (var k = 0; style && k < style.length; ++k) {
            var name = style.item(k);
            if (values.indexOf('z') < 0 && zIndex.test(name))
                values += 'z';
            if (values.indexOf('u') < 0 && underline.test(name))
                values += 'u';
        }
        return values;
    }
    // The index after the bracket or parenthesis group that starts at i; -1 when it does not end.
    function skipGroup(text, i) {
        var depth = 0, quote = '';
        for (; i < text.length; ++i) {
            var c = text.charAt(i);
            if (quote) {
                if (c === quote)
                    quote = '';
            } else if (c === '"' || c === "'") {
                quote = c;
            } else if (c === '(' || c === '[') {
                ++depth;
            } else if (c === ')' || c === ']') {
                if (--depth === 0)
                    return i + 1;
            }
        }
        return -1;
    }
    // The selectors of a list, split at the commas outside groups and quotes.
    function selectors(text) {
        var out = [], start = 0;
        for (var i = 0; i < text.length;) {
            var c = text.charAt(i);
            if (c === '(' || c === '[' || c === '"' || c === "'") {
                i = c === '"' || c === "'" ? text.indexOf(c, i + 1) + 1 : skipGroup(text, i);
                if (i <= 0)
                    return null;
            } else {
                if (c === ',') {
                    out.push(text.slice(start, i));
                    start = i + 1;
                }
                ++i;
            }
        }
        out.push(text.slice(start));
        return out;
    }
    // A type, id, class or attribute the selector's subject must have; '' when
    // it needs none (or the selector is not one read here).
    function subjectKey(selector) {
        selector = selector.trim();
        if (selector.indexOf('\\') >= 0 || selector.indexOf('|') >= 0)
            return '';
        var start = 0;
        for (var i = 0; i < selector.length;) {
            var c = selector.charAt(i);
            if (c === '(' || c === '[' || c === '"' || c === "'") {
                i = c === '"' || c === "'" ? selector.indexOf(c, i + 1) + 1 : skipGroup(selector, i);
                if (i <= 0)
                    return '';
                continue;
            }
            if (/[\s>+~]/.test(c))
                start = i + 1;
            ++i;
        }
        var compound = selector.slice(start);
        var best = '';
        var type = /^[A-Za-z][\w-]*/.exec(compound);
        var at = 0;
        if (type) {
            best = 't ' + type[0];
            at = type[0].length;
        } else if (compound.charAt(0) === '*') {
            at = 1;
        }
        while (at < compound.length) {
            var c = compound.charAt(at);
            if (c === '#' || c === '.') {
                var name = /^[\w-]+/.exec(compound.slice(at + 1));
                if (!name)
                    return '';
                if (c === '#')
                    return 'i ' + name[0];
                best = 'c ' + name[0];
                at += 1 + name[0].length;
            } else if (c === '[') {
                var attribute = /^\[\s*([\w-]+)/.exec(compound.slice(at));
                var end = skipGroup(compound, at);
                if (!attribute || end < 0)
                    return '';
                if (!best || best.charAt(0) === 't')
                    best = 'a ' + attribute[1];
                at = end;
            } else if (c === ':') {
                var pseudo = /^::?[\w-]+/.exec(compound.slice(at));
                if (!pseudo)
                    return '';
                at += pseudo[0].length;
                if (compound.charAt(at) === '(') {
                    at = skipGroup(compound, at);
                    if (at < 0)
                        return '';
                }
            } else {
                return '';
            }
        }
        return best;
    }
    function addRules(rules) {
        if (!rules)
            return false;
        for (var i = 0; i < rules.length; ++i) {
            var rule = rules[i];
            var values = rule.style ? relevant(rule.style) : '';
            if (values) {
                // A keyframe (an animation can set the value on any element) or a page rule has no subject.
                var list = rule.selectorText !== undefined && rule.type === 1 ? selectors(rule.selectorText) : null;
                if (!list)
                    return false;
                for (var k = 0; k < list.length; ++k) {
                    var key = subjectKey(list[k]);
                    if (!key)
                        return false;
                    for (var v = 0; v < values.length; ++v)
                        keys.push(values.charAt(v) + ' ' + key);
                }
            }
            if (rule.type === 3 && (!rule.styleSheet || !addRules(rule.styleSheet.cssRules)))
                return false;
            if (rule.cssRules && !addRules(rule.cssRules))
                return false;
        }
        return true;
    }
    try {
        // The full-screen element takes the engine's own z-index.
        if (document.webkitFullscreenElement || document.webkitCurrentFullScreenElement)
            return '*';
        for (var i = 0; i < document.styleSheets.length; ++i) {
            if (!addRules(document.styleSheets[i].cssRules))
                return '*';
        }
        if (userSheet) {
            var own = document.implementation.createHTMLDocument('');
            var style = own.createElement('style');
            style.textContent = userSheet;
            own.head.appendChild(style);
            // A document without a window lists no sheets, but its element has one.
            if (!style.sheet || !addRules(style.sheet.cssRules))
                return '*';
        }
    } catch (e) {
        return '*';
    }
    return keys.join('\n');
}))JS";

// Writes the text as a single-quoted JavaScript literal, so that a whole style sheet can travel as
// a call argument. Characters that would end the literal or break its line are escaped; the rest
// are copied. For example, the three characters a'b become a\'b between quotes.
QString scriptString(const QString& text)
{
    QString out;
    // The 2 is for the enclosing quotes. Escapes may take the text beyond the reserved size, and
    // then the string simply grows.
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        // Older JavaScript counts U+2028 and U+2029 as line ends, and a raw line end inside a
        // quoted literal is a syntax error.
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('\'');
}

// The separators HTML defines between class names. QChar::isSpace() accepts more, such as the
// no-break space, which belongs to a class name, and would split such a name in two.
bool isAsciiSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

// The set must hold lower-case names. The exact lookup comes first because it spares a folded copy
// when the value is already in lower case; "NavBar" misses it and is then found as "navbar".
bool containsFolded(const QSet<QString>& set, const QString& value)
{
    return set.contains(value) || set.contains(value.toLower());
}

} // namespace

// A new filter starts with m_every set, and each early return hands it back that way. Key sets may
// be half filled by then, which does no harm, since reads() looks at m_every before it looks at
// them.
StyleReadFilter StyleReadFilter::of(QWebFrame& frame, const std::optional<QString>& userStyleSheet)
{
    StyleReadFilter filter;
    QWebPage* page = frame.page();
    // An optional without a value means the user sheet is unknown, which is not the same as a
    // sheet without rules: unknown rules could match any element. With scripts off, the question
    // cannot be put to the frame at all.
    if (!userStyleSheet || !page || !page->settings()->testAttribute(QWebSettings::JavascriptEnabled))
        return filter;
    // A frame nothing was loaded into may hold the empty document whose
    // script environment is only made by a first script; it is small.
    if (frame.url().isEmpty() && frame.requestedUrl().isEmpty())
        return filter;
    // The script text is a function expression in parentheses, so adding the quoted sheet in
    // parentheses of its own calls it at once. The function's return value becomes the answer.
    const QVariant answer = frame.evaluateJavaScript(QLatin1String(kKeysScript) + QLatin1Char('(') + scriptString(*userStyleSheet) + QLatin1Char(')'));
    // A script that does not run to its end yields no string, and the filter then keeps covering
    // every element.
    if (answer.type() != QVariant::String)
        return filter;
    const QString keys = answer.toString();
    // The script's key list starts out with built-in entries, so an empty answer is not a real
    // result and is treated like "*".
    if (keys.isEmpty() || keys == QLatin1String("*"))
        return filter;
    // A line such as "z c menu" has the value at index 0, the kind at index 2 and the name from
    // index 4. Several rules may produce the same line; the sets and the contains() checks below
    // keep one of each.
    for (const QString& line : keys.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The shortest valid line, such as "u t a", has five characters, so the fixed indexes
        // below stay in range. One malformed line gives up the whole answer, because skipping it
        // could lose a key and make reads() deny a value that a rule does set.
        if (line.size() < 5 || line[1] != QLatin1Char(' ') || line[3] != QLatin1Char(' '))
            return filter;
        Keys* keySet = line[0] == QLatin1Char('z') ? &filter.m_zIndex : line[0] == QLatin1Char('u') ? &filter.m_underline : nullptr;
        if (!keySet)
            return filter;
        const QString name = line.mid(4);
        // Ids and classes are folded here because they are looked up by hash, and containsFolded()
        // relies on it. Types and attributes keep their spelling and are compared without regard
        // to case instead.
        switch (line[2].unicode()) {
        case 't':
            // hasType() scans this list for each element asked about, so duplicates would slow
            // down every question.
            if (!keySet->types.contains(name, Qt::CaseInsensitive))
                keySet->types << name;
            break;
        case 'i': keySet->ids.insert(name.toLower()); break;
        case 'c': keySet->classes.insert(name.toLower()); break;
        case 'a':
            if (!keySet->attributes.contains(name, Qt::CaseInsensitive))
                keySet->attributes << name;
            break;
        default: return filter;
        }
    }
    // The filter becomes selective only here, after every line has been understood and stored.
    filter.m_every = false;
    return filter;
}

// Comparing the sizes first rejects most candidates without the slower comparison that ignores
// case. The keys are plain ASCII names, so folding does not change their length.
bool StyleReadFilter::Keys::hasType(const QString& tag) const
{
    for (const QString& type : types) {
        if (type.size() == tag.size() && type.compare(tag, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// One shared name is enough. Only the presence of an attribute counts, not its value: a rule for
// [type=text] leaves the key "a type", which then matches any element that has a type attribute.
// The answer may thus be true too often, which only costs a read.
bool StyleReadFilter::Keys::hasAttribute(const QStringList& names) const
{
    for (const QString& name : names) {
        for (const QString& attribute : attributes) {
            if (name.size() == attribute.size() && name.compare(attribute, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// The first call asks the element and stores the list; later calls return the same list, even if
// attributes have changed since. The object holds a reference to the element, so the element must
// outlive it, and the returned reference lives only as long as this object.
const QStringList& AttributeNames::get() const
{
    // The optional tells "not read yet" from "read and empty", so an element without attributes is
    // also asked just once.
    if (!m_names)
        m_names = m_element.hasAttributes() ? m_element.attributeNames() : QStringList();
    return *m_names;
}

// Goes from the cheapest test to the dearest (tag, attribute names, id, classes) and can only turn
// a value from false to true. Take a page whose one added key is "z c menu": for a link with class
// "menu", the tag gives the underline through the built-in key "u t a" and the class gives the
// z-index. With class "x" the same link gets the underline alone.
StyleReadFilter::Reads StyleReadFilter::reads(const QWebElement& e, const QString& tag, const AttributeNames& attributeNames) const
{
    if (m_every)
        return { true, true };
    Reads out { m_zIndex.hasType(tag), m_underline.hasType(tag) };
    if (out.zIndex && out.underline)
        return out;
    // One list of names costs less than a question for each.
    const QStringList& names = attributeNames.get();
    // Without attributes there is no id or class either, so the tag has already decided.
    if (names.isEmpty())
        return out;
    // These keys include the built-in "style" and "z-index", so an element with an inline style
    // gets its z-index read whatever the style says.
    out.zIndex = out.zIndex || m_zIndex.hasAttribute(names);
    out.underline = out.underline || m_underline.hasAttribute(names);
    // In quirks mode ids and classes match in any case: compared folded.
    const bool ids = (!out.zIndex && !m_zIndex.ids.isEmpty()) || (!out.underline && !m_underline.ids.isEmpty());
    // The id is fetched only when a value still undecided has id keys and the element carries an
    // id, since each fetch is another call into the engine.
    if (ids && names.contains(QStringLiteral("id"), Qt::CaseInsensitive)) {
        const QString id = e.attribute(QStringLiteral("id")).trimmed();
        out.zIndex = out.zIndex || containsFolded(m_zIndex.ids, id);
        out.underline = out.underline || containsFolded(m_underline.ids, id);
    }
    // Worked out anew after the id step, which may have settled a value; the class list is split
    // only for what is still open.
    const bool classes = (!out.zIndex && !m_zIndex.classes.isEmpty()) || (!out.underline && !m_underline.classes.isEmpty());
    if (classes && names.contains(QStringLiteral("class"), Qt::CaseInsensitive)) {
        const QString list = e.attribute(QStringLiteral("class"));
        // Cuts the list into names in place and stops as soon as both values are true.
        for (int i = 0; i < list.size() && !(out.zIndex && out.underline);) {
            while (i < list.size() && isAsciiSpace(list[i]))
                ++i;
            const int start = i;
            while (i < list.size() && !isAsciiSpace(list[i]))
                ++i;
            // Reached with trailing spaces, or with a list of nothing else: i is then at the end,
            // so continue ends the loop and no empty name is looked up.
            if (i == start)
                continue;
            // A lone class name with no spaces around it is the whole list, so it is used directly
            // instead of being cut out as a new string.
            const QString name = start == 0 && i == list.size() ? list : list.mid(start, i - start);
            out.zIndex = out.zIndex || containsFolded(m_zIndex.classes, name);
            out.underline = out.underline || containsFolded(m_underline.classes, name);
        }
    }
    return out;
}
