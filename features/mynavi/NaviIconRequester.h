#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Receives navigation icons (the model).
class INaviIconClient {
public:
    virtual ~INaviIconClient() = default;
    virtual void onIconReceived(const QString& url, const QByteArray& bytes) = 0;
    // One more request of the day.
    virtual void countRequest() = 0;
};

// The icons of the shown sites: from the cache in the navigation folder
// (one file per address, named by NaviUrls::iconHash), the rest asked of
// the icon service in one request. Engine thread only.
class NaviIconRequester {
public:
    // Sends the addresses not cached; true when the request went (or there
    // was nothing to send). Replaced in tests and by the service sender.
    using Sender = std::function<bool(const QStringList& urls)>;

    NaviIconRequester(INaviIconClient& client, const QString& folder);
    ~NaviIconRequester();

    void setSender(Sender sender, std::function<void()> canceller = nullptr)
    {
        m_sender = std::move(sender);
        m_canceller = std::move(canceller);
    }
    // Drops the running request, gives cached icons at once, sends the rest.
    bool requestIcons(const QStringList& urls);
    void cancel();
    // The sender's own count of a request that went out.
    void countSent() { m_client.countRequest(); }
    // A reply's icons: cached and given to the model.
    void iconsArrived(const QList<QPair<QString, QByteArray>>& icons);

    QString cachePath(const QString& url) const;
    QByteArray loadCachedIcon(const QString& url) const;
    void storeCachedIcon(const QString& url, const QByteArray& bytes) const;
    void removeCachedIcon(const QString& url) const;

    // The icon side in pixels for the screen's shorter side.
    static int iconSize(int shorterSide);


private:
    INaviIconClient& m_client;
    QString m_folder;
    Sender m_sender;
    std::function<void()> m_canceller;
};
