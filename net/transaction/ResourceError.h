#pragma once
#include <QString>

// Why a load failed. A default-constructed error is the null error: no
// domain, code 0, no address, no description.
class ResourceError {
public:
    ResourceError() = default;
    ResourceError(const QString& domain, int code, const QString& failingUrl, const QString& description)
        : m_isNull(false), m_domain(domain), m_code(code), m_failingUrl(failingUrl), m_description(description)
    {
    }

    bool isNull() const { return m_isNull; }
    const QString& domain() const { return m_domain; }
    int errorCode() const { return m_code; }
    const QString& failingUrl() const { return m_failingUrl; }
    const QString& localizedDescription() const { return m_description; }

private:
    bool m_isNull = true;
    QString m_domain;
    int m_code = 0;
    QString m_failingUrl;
    QString m_description;
};
