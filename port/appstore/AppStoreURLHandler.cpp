/*
 * Recognizes app store links and asks the user before opening one. A handler is created with new
 * for each link, posts itself to the main run loop, shows an alert and deletes itself once it is
 * answered or can't be shown. AppStoreLinks is the entry point that supplies the store host and
 * starts handlers.
 */
#include "port/appstore/AppStoreURLHandler.h"

#include "foundation/settings/CSettingManager.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"

#include <atomic>

namespace {

// Atomic because handlers may be created on another thread than the main one, where they are
// deleted.
std::atomic<int> s_live { 0 };

} // namespace

bool AppStoreURLHandler::isAppStoreURL(const QUrl& url, const QString& storeHost)
{
    const QString s = QString::fromLatin1(url.toEncoded()).toLower();
    if (s.startsWith(QLatin1String("itms://")) || s.startsWith(QLatin1String("itms-apps://")))
        return true;
    if (storeHost.isEmpty())
        return false;
    // The closing slash makes the whole host match, not just its beginning. Only http is compared;
    // the store's own schemes above need no host.
    const QString web = QStringLiteral("http://") + storeHost.toLower() + QLatin1Char('/');
    if (s.size() <= 34 || !s.startsWith(web))
        return false;
    return s.contains(QLatin1String("/app/")) && s.contains(QLatin1String("?mt=8"));
}

AppStoreURLHandler::AppStoreURLHandler(const QString& storeHost)
    : m_host(storeHost.toLower())
{
    ++s_live;
}

AppStoreURLHandler::~AppStoreURLHandler()
{
    --s_live;
}

int AppStoreURLHandler::liveCount()
{
    return s_live.load();
}

void AppStoreURLHandler::handleURL(const QUrl& url)
{
    // Stored before posting, as the main thread reads it later. The handler must come from new and
    // not be used by the caller afterwards, since it deletes itself.
    m_url = url;
    AppStoreURLHandler* self = this;
    platform::RunLoop::main().post([self] { self->handleURLInMainThread(); });
}

void AppStoreURLHandler::handleURLInMainThread()
{
    m_alert = platform::makeRef<ui::AlertView>(QString(), QStringLiteral("是否打开AppStore链接？"), this, QStringLiteral("否"),
        QStringList { QStringLiteral("是") });
    m_alert->show();
    // Without a window to ask in, nobody can answer: nothing is opened.
    if (!m_alert->isVisible()) {
        // Cleared before the delete, so the alert keeps no pointer to a dead handler.
        m_alert->setDelegate(nullptr);
        delete this;
    }
}

void AppStoreURLHandler::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Index 1 is the yes button; other answers only clean up.
    if (index == 1) {
        QString s = QString::fromLatin1(m_url.toEncoded()).toLower();
        if (s.startsWith(QStringLiteral("http://") + m_host + QStringLiteral("/app"))
            || s.startsWith(QStringLiteral("itms://") + m_host + QStringLiteral("/app")))
            s = QStringLiteral("itms-apps") + s.mid(4);
        ui::Application::shared().openURL(s);
    }
    alert.setDelegate(nullptr);
    // The alert outlives this call (it is dismissing); the handler is done.
    platform::RefPtr<ui::AlertView> keep = m_alert;
    // The empty task holds a reference until the run loop gets to it, after this call has
    // returned.
    platform::RunLoop::main().post([keep] { });
    delete this;
}

QString AppStoreLinks::host() const
{
    if (!m_host.isEmpty())
        return m_host;
    // Without settings the host is empty.
    const CSettingManager* settings = CSettingManager::existingInstance();
    return settings ? settings->bundleValue(QStringLiteral("Port"), QStringLiteral("AppStoreHost")).toLower() : QString();
}

void AppStoreLinks::handleUrl(const QUrl& url)
{
    (new AppStoreURLHandler(host()))->handleURL(url);
}

void registerAppStoreLinks()
{
    // Never deleted, and repeated calls register the same object.
    static AppStoreLinks* links = new AppStoreLinks; // asked by the engine thread to the end
    VqNet::setAppStoreLinks(links);
}
