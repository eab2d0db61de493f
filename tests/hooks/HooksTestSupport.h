#pragma once
#include "engine/network/ResponseRewriter.h"
#include "engine/page/WebPageVq.h"
#include "foundation/files/AppFolders.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/settings/CSettingManager.h"
#include "hooks/EngineHooks.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PeerRequest.h"
#include "tests/support/TempDir.h"
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QWebFrame>
#include <gtest/gtest.h>
#include <memory>

namespace hookstest {

using Logged = testsupport::PeerRequest;

// The roles and types responses reached the engine with.
struct RoleLog : IResponseRewriter {
    QHash<QString, RequestRole> roles;
    QHash<QString, QString> types;
    RoleLog() { ResponseRewriters::add(1000, this); }
    ~RoleLog() override { ResponseRewriters::remove(this); }
    std::unique_ptr<IResponseBodyRewrite> begin(ResponseContext& context) override
    {
        roles.insert(context.url.path() + (context.url.hasQuery() ? "?" + context.url.query() : QString()), context.request.role);
        types.insert(context.url.toString(), context.mimeType);
        return nullptr;
    }
};

// The loopback peer with the hooks' pages, a temporary data root, the hooks
// installed. With proxied(), every http load goes through the peer, so any
// host reaches it.
class HooksPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataRoot(QString::fromStdString(m_root.path()));
        ASSERT_TRUE(m_peer.start(m_pages.file("requests.jsonl"), fixtures(), { "--with", "hooks_behaviours" })) << m_peer.error();
        transtest::onEngineThread([] { installEngineHooks(); });
    }
    void TearDown() override
    {
        transtest::onEngineThread([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });
        setDataRoot(QString());
    }
    static std::string fixtures() { return std::string(BRISENDA_SOURCE_DIR) + "/tests/fixtures/hooks"; }
    void proxied()
    {
        const int port = m_peer.port();
        transtest::onEngineThread([port] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(port)));
        });
    }
    QUrl url(const std::string& path) const { return QUrl(QString::fromStdString(m_peer.url(path))); }
    QList<Logged> logged() const
    {
        QList<Logged> out;
        for (const std::string& line : m_peer.requests())
            out.append(Logged::fromLine(line));
        return out;
    }
    // The logged requests whose path (absolute form cut to its path) starts so.
    QList<Logged> loggedAt(const QString& prefix) const
    {
        QList<Logged> found;
        for (Logged l : logged()) {
            if (l.path.startsWith(QLatin1String("http://")))
                l.path = l.path.mid(l.path.indexOf(QLatin1Char('/'), 7));
            if (l.path.startsWith(prefix))
                found << l;
        }
        return found;
    }

    testsupport::TempDir m_root;
    testsupport::TempDir m_pages;
    testsupport::HttpPeer m_peer;
};

// One engine page and its load state.
struct Page {
    std::unique_ptr<WebPageVq> page = std::make_unique<WebPageVq>();
    bool finished = false;
    Page()
    {
        page->setViewportSize(QSize(320, 480));
        QObject::connect(page.get(), &QWebPage::loadFinished, [this] { finished = true; });
    }
    bool load(const QUrl& url)
    {
        finished = false;
        page->mainFrame()->load(url);
        return transtest::serveUntil([this] { return finished; });
    }
    QWebFrame* frame() const { return page->mainFrame(); }
    QVariant eval(const QString& script) const { return frame()->evaluateJavaScript(script); }
};

// The bundle's default settings in the data root and the process's settings
// manager over them (own hosts, the jump prefix, the command table).
inline void useBundleSettings()
{
    setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
    QDir().mkpath(settingDirectory());
    QFile::copy(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini"),
        settingDirectory() + QStringLiteral("defsetting.ini"));
    ASSERT_NE(CSettingManager::instance(), nullptr);
}

} // namespace hookstest
