#pragma once
#include <QMap>
#include <QString>
#include <QUrl>

// One remembered form of a site: where it was, its name and its fields by
// key. Records are kept as text lines of a site's file (recordLine), newest
// first.
struct FormRecord {
    QString pageUrl;
    QString siteKey;
    QString formName;
    QMap<QString, QString> fields;

    bool sameKeys(const FormRecord& other) const { return fields.keys() == other.fields.keys(); }

    // pageURL U+0011 formName U+0012 key U+0013 value U+0012 ...
    QString recordLine() const;
    // The start a line of this page and form has.
    QString lineStart() const;
    // The part a line of this form name holds.
    static QString formMark(const QString& formName);
    // A line's form name and fields (pageUrl and siteKey stay empty); empty
    // pieces are dropped by every split, so empty values are not kept.
    static FormRecord parse(const QString& line);
};

// The site of an address, the name of its file: the host in lower case
// (none without a dot, except a numeric address); for "ext:lp:" pages the
// rest cut to a safe file name. Empty: the page is neither recorded nor
// filled.
QString formSiteKey(const QUrl& url);
// The frame's address up to the first "?" (unless it starts with one).
QString formPageUrl(const QUrl& url);
// name, else id, else the action's last path piece before any "?" (the
// whole action when it ends with "/"), else U+0017.
QString formNameOf(const QString& name, const QString& id, const QString& action);
