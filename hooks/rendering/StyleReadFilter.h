#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QWebElement;
class QWebFrame;

// Which elements of a document can have a z-index other than auto or an
// underline of their own: only those a rule declaring one of them can match
// (a rule of the page's sheets, the user sheet, the engine's own underlined
// elements, an inline or presentational value). Each such rule is known by a
// type, id, class or attribute its subject must have; the style pass reads
// those two computed values only for elements that have one. Where a sheet
// cannot be read (scripts off, another origin, a sheet still loading), a
// rule's subject has none of them, or an animation can set one, every element
// may. Engine thread only.
class StyleReadFilter {
public:
    // From the frame's style sheets as they are now, and the user sheet's
    // text (every element when it is not known).
    static StyleReadFilter of(QWebFrame& frame, const std::optional<QString>& userStyleSheet);
    bool everyElement() const { return m_every; }
    // False only when no such rule can match the element; tag is its tag name.
    bool mayDeclare(const QWebElement& element, const QString& tag) const;

private:
    bool m_every = true;
    QStringList m_types;       // compared in any case
    QSet<QString> m_ids;       // in lower case
    QSet<QString> m_classes;   // in lower case
    QStringList m_attributes;
};
