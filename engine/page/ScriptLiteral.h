#pragma once
#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

// A text as a script string literal (quoted and escaped), for the parts the
// system evaluates in pages.
inline QString scriptLiteral(const QString& text)
{
    const QByteArray json = QJsonDocument(QJsonArray { text }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}
