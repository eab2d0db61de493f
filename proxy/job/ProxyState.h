#pragma once
#include <QHash>
#include <QString>

// What the proxy's replies tell the client for the rest of the run: the short
// form of the request block and the hosts whose pages load directly. Engine
// thread only.
class ProxyState {
public:
    static ProxyState& shared();

    bool shortForm() const { return m_shortForm; }
    void setShortForm(bool on) { m_shortForm = on; }
    bool isDirectHost(const QString& host) const { return !host.isEmpty() && m_directHosts.contains(host.toLower()); }
    void addDirectHost(const QString& host, const QString& value) { m_directHosts.insert(host.toLower(), value); }
    void reset();

    // "http://" + proxy address + "/?vqid=" + serial: the address the
    // settings hold, else the bundle's "[Proxy] DefaultAddress"; empty when
    // neither is set.
    static QString proxyAddress();
    // The proxy road is open: proxy mode 1 as set through the settings (the
    // built-in mode of a run without a settings screen is not enough) and a
    // proxy address.
    static bool roadOpen();
    // Where uploaded files go: the address the dispatcher set, else the
    // bundle's "[Proxy] DefaultUploadAddress"; empty when neither is set.
    static QString uploadServerUrl();
    // A new upload session, 14 digits of the local time, later than the
    // last one: two uploads within one second must not share a session.
    QString nextUploadSession();

private:
    bool m_shortForm = false;
    QHash<QString, QString> m_directHosts;
    qint64 m_lastUploadSecond = 0;
};
