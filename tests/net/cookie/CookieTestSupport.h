#pragma once
#include "foundation/files/AppFolders.h"
#include "foundation/files/IOCache.h"
#include "foundation/files/VqFileUtil.h"
#include "net/cookie/CookieCache.h"
#include "net/cookie/CookieStore.h"
#include "platform/core/Clock.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/TempDir.h"
#include <QFile>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace cookietest {

// 2023-11-14 22:13:20 UTC on the test clock.
constexpr int64_t kNow = 1700000000;

// What a new process on the same data root starts with: no store, nothing in
// memory, no remembered file answers.
inline void forgetEverything()
{
    CookieStore::releaseStore();
    if (CookieCache::exists()) {
        CookieCache::instance().clear();
        CookieCache::instance().setLimit(61440);
    }
    CoreIOCache::instance().setDisabled(true);
    CoreIOCache::instance().setDisabled(false);
}

// A fresh data root and the test clock; every test body runs on the engine
// thread, where the store lives.
class CookieFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useTestClock(1000.0, double(kNow));
        setDataRoot(QString::fromStdString(m_root.path()));
        transtest::onEngineThread([] { forgetEverything(); });
    }
    void TearDown() override
    {
        transtest::onEngineThread([] { forgetEverything(); });
        setDataRoot(QString());
        platform::Clock::useRealClock();
    }
    static void engine(const std::function<void()>& body) { transtest::onEngineThread(body); }

    static QString header(const QString& url, bool documentMode = false)
    {
        QString text;
        CookieStore::instance().cookieHeaderForUrl(QUrl(url), text, { .documentMode = documentMode });
        return text;
    }
    static bool set(const QString& url, const QString& value)
    {
        return CookieStore::instance().setCookieFromHeader(QUrl(url), value);
    }
    static QString cookieFile(const QString& key) { return cookieDirectory() + QLatin1Char('@') + key + QStringLiteral(".cok"); }
    static QByteArray readBytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        createDirectory(cookieDirectory());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    testsupport::TempDir m_root;
};

} // namespace cookietest
