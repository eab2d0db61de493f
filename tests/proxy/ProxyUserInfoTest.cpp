/*
 * Checks how ProxyUserInfo loads per-domain lines and one global text from a folder, and how it
 * writes changes back. Each test has its own temporary folder and runs on a test clock, so the
 * save delay passes by advancing that clock and not by sleeping. Files are written first, then the
 * object is built on the engine thread, and results are read through its getters or from the
 * folder.
 */
#include "foundation/files/AppFolders.h"
#include "platform/core/Clock.h"
#include "proxy/userinfo/ProxyUserInfo.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/TempDir.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class ProxyUserInfoTest : public ::testing::Test {
protected:
    void SetUp() override { platform::Clock::useTestClock(); }
    void TearDown() override { platform::Clock::useRealClock(); }

    QString folder() const { return QString::fromStdString(m_dir.path()) + QLatin1Char('/'); }
    QString path(const char* name) const { return folder() + QLatin1String(name); }
    void write(const char* name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const char* name) const
    {
        QFile f(path(name));
        // A file that can't be opened gives a marker text, so one that was never saved can't pass
        // for an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Moves the test clock past the save delay and serves the timer.
    static void passSaveDelay()
    {
        // The clock must move before the turns are served, or the timer is not yet due.
        platform::Clock::advance(1.01);
        transtest::serveTurns();
    }

    testsupport::TempDir m_dir;
};

TEST_F(ProxyUserInfoTest, LinesNeedAHostOfFourCharactersAndKeepLaterEquals)
{
    // The first two keys have three and four characters, either side of the limit. The lines
    // without an equals sign, with an empty key and with bytes that aren't UTF-8 come before
    // last.test, so its value shows that they don't stop the reading.
    write("DomainUserInfo.ini", "abc=short\nabcd=four\nnoequals\n=x\nhost.test=a=b=c\n\xFF\xFE=bad\nlast.test=no line feed");
    write("GlobalUserInfo.ini", "glob\xC3\xA9");
    transtest::onEngineThread([&] {
        ProxyUserInfo info(folder());
        EXPECT_EQ(info.domainInfo("abc"), QString());
        EXPECT_EQ(info.domainInfo("abcd"), QStringLiteral("four"));
        EXPECT_EQ(info.domainInfo("host.test"), QStringLiteral("a=b=c"));
        EXPECT_EQ(info.domainInfo("last.test"), QStringLiteral("no line feed"));
        EXPECT_EQ(info.globalInfo(), QString::fromUtf8("glob\xC3\xA9"));
    });
}

TEST_F(ProxyUserInfoTest, OversizedFilesAreMovedAsideAndNothingLoads)
{
    struct Case {
        int domainBytes;
        bool loads;
    } cases[] = {{ProxyUserInfo::kDomainFileMax, true}, {ProxyUserInfo::kDomainFileMax + 1, false}};
    for (const Case& c : cases) {
        QFile::remove(path("DomainUserInfo.ini.bak"));
        const QByteArray line = "site.test=v\n";
        // The first line takes 12 bytes and the filler makes up the rest, so the file has exactly
        // domainBytes bytes.
        write("DomainUserInfo.ini", line + QByteArray(c.domainBytes - line.size(), 'x'));
        write("GlobalUserInfo.ini", QByteArray(c.loads ? 512 : 513, 'g'));
        transtest::onEngineThread([&] {
            ProxyUserInfo info(folder());
            EXPECT_EQ(info.domainInfo("site.test"), c.loads ? QStringLiteral("v") : QString()) << c.domainBytes;
            EXPECT_EQ(info.globalInfo().size(), c.loads ? 512 : 0);
        });
        EXPECT_EQ(QFile::exists(path("DomainUserInfo.ini.bak")), !c.loads);
        EXPECT_EQ(QFile::exists(path("GlobalUserInfo.ini.bak")), !c.loads);
        EXPECT_EQ(QFile::exists(path("DomainUserInfo.ini")), c.loads);
    }
}

TEST_F(ProxyUserInfoTest, ChangesWithinASecondAreSavedTogether)
{
    transtest::onEngineThread([&] {
        ProxyUserInfo info(folder());
        // b.test is set before a.test but saved after it. Line breaks are taken out of the values,
        // since each would otherwise start a new line in the file.
        info.setDomainInfo("b.test", "two\r\n");
        info.setDomainInfo("a.test", "one");
        info.setGlobalInfo("all\nsites");
        platform::Clock::advance(0.5);
        transtest::serveTurns();
        EXPECT_FALSE(QFile::exists(path("DomainUserInfo.ini")));
        passSaveDelay();
        EXPECT_EQ(read("DomainUserInfo.ini"), QByteArray("a.test=one\nb.test=two\n"));
        EXPECT_EQ(read("GlobalUserInfo.ini"), QByteArray("allsites"));
        struct stat st {};
        ASSERT_EQ(::stat(path("DomainUserInfo.ini").toLocal8Bit().constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);

        // Only the changed file is written again.
        QFile::remove(path("GlobalUserInfo.ini"));
        info.setDomainInfo("a.test", "uno");
        passSaveDelay();
        EXPECT_EQ(read("DomainUserInfo.ini"), QByteArray("a.test=uno\nb.test=two\n"));
        EXPECT_FALSE(QFile::exists(path("GlobalUserInfo.ini")));

        // What was written loads again.
        ProxyUserInfo again(folder());
        EXPECT_EQ(again.domainInfo("b.test"), QStringLiteral("two"));
    });
}

} // namespace
