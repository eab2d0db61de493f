#pragma once
#include "features/appcenter/AppCenterItem.h"
#include "features/appcenter/AppCenterModel.h"
#include "features/appcenter/IAppBoxView.h"
#include "platform/core/Clock.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/services/ServicesTestSupport.h"
#include <QCoreApplication>

namespace appcentertest {
using namespace servicestest;

// The app box as the model sees it: what it was told, in order.
class RecordingBox : public IAppBoxView {
public:
    void addItems(int n) override { events << QStringLiteral("add %1").arg(n); }
    void removeItems(int n, bool leave) override { events << QStringLiteral("remove %1%2").arg(n).arg(leave ? " leave" : ""); }
    void scrollContainerToEnd() override { events << QStringLiteral("scroll"); }
    void repaintBox() override { }
    void repaintView() override { ++viewRepaints; }
    void postAppCenterMessage(int code) override { events << QStringLiteral("tip %1").arg(code); }
    void loadInFrame(const QString& address) override { events << QStringLiteral("load ") + address; }
    QStringList events;
    int viewRepaints = 0;
};

// On the engine thread: serves its events until done() holds.
using transtest::serveUntil;
inline bool serveEngineUntil(const std::function<bool()>& done) { return serveUntil(done); }

// The services peer as the app-center server, a data root, the test clock
// and one model over the root's app-center folder (on the engine thread).
class AppCenterFixture : public ServicesFixture {
protected:
    void SetUp() override
    {
        platform::Clock::useTestClock(1000.0, 1700000000.0);
        ServicesFixture::SetUp();
        installMobileInfo();
        folder = qs(m_root.path()) + QStringLiteral("/appcenter/");
    }
    void TearDown() override
    {
        onEngine([this] { model.reset(); });
        ServicesFixture::TearDown();
        platform::Clock::useRealClock();
    }
    // A model as at start-up over the folder, with the box registered; the
    // peer stands for the maker's host.
    void makeModel()
    {
        onEngine([this] {
            model.reset();
            model = std::make_unique<AppCenterModel>(folder);
            model->setAddressCheck([](const QUrl& url) { return url.host() == QLatin1String("127.0.0.1"); });
            model->setBox(&box);
        });
    }
    // Runs on the engine thread until done() holds there.
    bool engineUntil(const std::function<bool()>& done)
    {
        bool ok = false;
        onEngine([&] { ok = serveEngineUntil(done); });
        return ok;
    }
    // Moves the test clock and lets the engine's timers that came due run.
    void advance(double seconds)
    {
        platform::Clock::advance(seconds);
        onEngine([] { QCoreApplication::processEvents(); });
    }
    int status(int index)
    {
        int out = -1;
        onEngine([&] { out = model->itemAt(index) ? model->itemAt(index)->status : -1; });
        return out;
    }
    int count()
    {
        int out = 0;
        onEngine([&] { out = model->count(); });
        return out;
    }
    // The app ids the peer was asked about, in order.
    QStringList askedIds()
    {
        QStringList ids;
        for (const QJsonObject& request : loggedRequests(peer)) {
            if (request.contains("reqappstore"))
                ids << request.value("reqappstore").toObject().value("app_id").toString();
        }
        return ids;
    }
    static QJsonObject appItem(int id, int type, const char* name, const char* url)
    {
        return QJsonObject { { "app_id", id }, { "type", type }, { "delete", true }, { "name", name }, { "url", url },
            { "icon_type", 2 } };
    }

    QString folder;
    RecordingBox box;
    std::unique_ptr<AppCenterModel> model;
};

} // namespace appcentertest
