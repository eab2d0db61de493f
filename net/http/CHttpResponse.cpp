/*
 * Groups received header values by name: addHeaderValue() extends the list of a name already
 * present or starts a new one, and headerValue() reads the first entry of what findHeader() copies
 * out.
 */
#include "net/http/CHttpResponse.h"

namespace VqNet {

void CHttpResponse::addHeaderValue(const QString& name, const QString& value)
{
    for (auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
            // The name keeps the spelling it first arrived with.
            field.second.append(value);
            return;
        }
    }
    m_headers.append({ name, QStringList { value } });
}

QString CHttpResponse::headerValue(const QString& name) const
{
    const QStringList values = findHeader(name);
    return values.isEmpty() ? QString() : values.first();
}

QStringList CHttpResponse::findHeader(const QString& name) const
{
    for (const auto& field : m_headers) {
        if (field.first.compare(name, Qt::CaseInsensitive) == 0)
            return field.second;
    }
    return QStringList();
}

} // namespace VqNet
