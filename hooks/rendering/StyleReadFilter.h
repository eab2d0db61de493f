#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QWebElement;
class QWebFrame;

// An element's attribute names, read when first asked: several questions
// of a walk need them, and each read makes the whole list.
class AttributeNames {
public:
    explicit AttributeNames(const QWebElement& element) : m_element(element) { }
    const QStringList& get() const;

private:
    const QWebElement& m_element;
    mutable std::optional<QStringList> m_names;
};

// Which elements of a document can have a z-index other than auto, and which
// an underline of their own: only those a rule declaring that value can match
// (a rule of the page's sheets, the user sheet, the engine's own underlined
// elements, an inline or presentational value). Each such rule is known by a
// type, id, class or attribute its subject must have; the style pass reads
// each computed value only of elements that have a key of a rule declaring
// it (most links can have an underline, hardly any a z-index). Where a sheet
// cannot be read (scripts off, another origin, a sheet still loading), a
// rule's subject has none of them, or an animation can set one, every element
// may have either. Engine thread only.
class StyleReadFilter {
public:
    // Which of the two values a rule can give an element.
    struct Reads {
        bool zIndex = true;
        bool underline = true;
    };
    // From the frame's style sheets as they are now, and the user sheet's
    // text (every element when it is not known).
    static StyleReadFilter of(QWebFrame& frame, const std::optional<QString>& userStyleSheet);
    bool everyElement() const { return m_every; }
    // A value is false only when no rule declaring it can match the element;
    // tag is its tag name.
    Reads reads(const QWebElement& element, const QString& tag, const AttributeNames& names) const;

private:
    // The rules that declare one of the values, by what their subjects must have.
    struct Keys {
        QStringList types;       // compared in any case
        QSet<QString> ids;       // in lower case
        QSet<QString> classes;   // in lower case
        QStringList attributes;
        bool hasType(const QString& tag) const;
        bool hasAttribute(const QStringList& names) const;
    };
    bool m_every = true;
    Keys m_zIndex;
    Keys m_underline;
};
