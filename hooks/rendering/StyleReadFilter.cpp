#include "hooks/rendering/StyleReadFilter.h"

#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>

namespace {

// Answers "*" (every element) or a key a line: "t type", "i id", "c class",
// "a attribute". Rules are read whatever their media, so a key is never
// missing when the media changes; the engine's own underlined elements and
// the inline and presentational values are keys of their own.
const char kKeysScript[] = R"JS((function (userSheet) {
    var declares = /z-index|text-decoration|text-underline|text-line-through|text-overline/;
    var keys = ['a style', 'a text-decoration', 'a z-index', 't a', 't area', 't link', 't ins', 't u'];
    function relevant(style) {
        for (var k = 0; style && k < style.length; ++k) {
            if (declares.test(style.item(k)))
                return true;
        }
        return false;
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
            if (rule.style && relevant(rule.style)) {
                // A keyframe (an animation can set the value on any element) or a page rule has no subject.
                var list = rule.selectorText !== undefined && rule.type === 1 ? selectors(rule.selectorText) : null;
                if (!list)
                    return false;
                for (var k = 0; k < list.length; ++k) {
                    var key = subjectKey(list[k]);
                    if (!key)
                        return false;
                    keys.push(key);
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

QString scriptString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('\'');
}

bool isAsciiSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\f');
}

bool containsFolded(const QSet<QString>& set, const QString& value)
{
    return set.contains(value) || set.contains(value.toLower());
}

} // namespace

StyleReadFilter StyleReadFilter::of(QWebFrame& frame, const std::optional<QString>& userStyleSheet)
{
    StyleReadFilter filter;
    QWebPage* page = frame.page();
    if (!userStyleSheet || !page || !page->settings()->testAttribute(QWebSettings::JavascriptEnabled))
        return filter;
    // A frame nothing was loaded into may hold the empty document whose
    // script environment is only made by a first script; it is small.
    if (frame.url().isEmpty() && frame.requestedUrl().isEmpty())
        return filter;
    const QVariant answer = frame.evaluateJavaScript(QLatin1String(kKeysScript) + QLatin1Char('(') + scriptString(*userStyleSheet) + QLatin1Char(')'));
    if (answer.type() != QVariant::String)
        return filter;
    const QString keys = answer.toString();
    if (keys.isEmpty() || keys == QLatin1String("*"))
        return filter;
    for (const QString& line : keys.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.size() < 3 || line[1] != QLatin1Char(' '))
            return filter;
        const QString name = line.mid(2);
        switch (line[0].unicode()) {
        case 't':
            if (!filter.m_types.contains(name, Qt::CaseInsensitive))
                filter.m_types << name;
            break;
        case 'i': filter.m_ids.insert(name.toLower()); break;
        case 'c': filter.m_classes.insert(name.toLower()); break;
        case 'a':
            if (!filter.m_attributes.contains(name, Qt::CaseInsensitive))
                filter.m_attributes << name;
            break;
        default: return filter;
        }
    }
    filter.m_every = false;
    return filter;
}

bool StyleReadFilter::mayDeclare(const QWebElement& e, const QString& tag) const
{
    if (m_every)
        return true;
    for (const QString& type : m_types) {
        if (type.size() == tag.size() && type.compare(tag, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (!e.hasAttributes())
        return false;
    // One list of names costs less than a question for each.
    const QStringList names = e.attributeNames();
    for (const QString& name : names) {
        for (const QString& attribute : m_attributes) {
            if (name.size() == attribute.size() && name.compare(attribute, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    // In quirks mode ids and classes match in any case: compared folded.
    if (!m_ids.isEmpty() && names.contains(QStringLiteral("id"), Qt::CaseInsensitive)
        && containsFolded(m_ids, e.attribute(QStringLiteral("id")).trimmed()))
        return true;
    if (!m_classes.isEmpty() && names.contains(QStringLiteral("class"), Qt::CaseInsensitive)) {
        const QString classes = e.attribute(QStringLiteral("class"));
        for (int i = 0; i < classes.size();) {
            while (i < classes.size() && isAsciiSpace(classes[i]))
                ++i;
            const int start = i;
            while (i < classes.size() && !isAsciiSpace(classes[i]))
                ++i;
            if (i > start && containsFolded(m_classes, start == 0 && i == classes.size() ? classes : classes.mid(start, i - start)))
                return true;
        }
    }
    return false;
}
