/*
 * Checks how LaunchOptions::parse turns a command line into option fields, a refusal with an exact
 * message, or a request for help. Each case builds its words with line(), parses them and compares
 * the fields or the error text.
 */
#include <gtest/gtest.h>

#include "app/LaunchOptions.h"

namespace {

QStringList line(std::initializer_list<const char*> words)
{
    // The program's name comes first, as in a real argument list, so the cases give only the words
    // after it.
    QStringList out { QStringLiteral("brisenda") };
    for (const char* w : words)
        out << QString::fromUtf8(w);
    return out;
}

TEST(LaunchOptions, ReadsEveryOption)
{
    LaunchOptions o;
    QString error;
    ASSERT_TRUE(LaunchOptions::parse(
        line({ "--verbose", "--data", "/tmp/d", "--snapshot", "out.png", "--snapshot-timeout", "2.5", "--scale", "2", "http://example.com/" }), o, error))
        << error.toStdString();
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_EQ(o.snapshotPath, "out.png");
    EXPECT_EQ(o.scale, 2.0);
    EXPECT_EQ(o.snapshotTimeout, 2.5);
    EXPECT_EQ(o.url, "http://example.com/");
    EXPECT_TRUE(o.verbose);

    // The object filled above is used again: an empty line must bring back the defaults, for
    // example scale from 2.0 to 1.0.
    ASSERT_TRUE(LaunchOptions::parse(line({}), o, error));
    EXPECT_TRUE(o.dataDir.isEmpty());
    EXPECT_TRUE(o.snapshotPath.isEmpty());
    EXPECT_EQ(o.scale, 1.0);
    EXPECT_EQ(o.snapshotTimeout, 30.0);
    EXPECT_TRUE(o.url.isEmpty());
    EXPECT_FALSE(o.verbose);
}

TEST(LaunchOptions, RefusesBadLinesWithAReason)
{
    struct Case {
        std::initializer_list<const char*> words;
        const char* reason;
    } cases[] = {
        { { "--data" }, "--data needs a value" },
        { { "--snapshot", "" }, "--snapshot needs a value" },
        { { "--scale", "3" }, "--scale must be 1 or 2, not 3" },
        { { "--scale", "1.5" }, "--scale must be 1 or 2, not 1.5" },
        { { "--snapshot-timeout", "0" }, "--snapshot-timeout must be a positive number of seconds, not 0" },
        { { "--snapshot-timeout", "-1" }, "--snapshot-timeout must be a positive number of seconds, not -1" },
        { { "--snapshot-timeout", "soon" }, "--snapshot-timeout must be a positive number of seconds, not soon" },
        { { "--bundle", "x" }, "unknown option --bundle" },
        { { "-x" }, "unknown option -x" },
        { { "-" }, "unknown option -" },
        { { "a.html", "b.html" }, "more than one URL: b.html" },
    };
    for (const Case& c : cases) {
        // Fresh for each case, so that a message left by one refusal cannot satisfy the next.
        LaunchOptions o;
        QString error;
        EXPECT_FALSE(LaunchOptions::parse(line(c.words), o, error)) << c.reason;
        EXPECT_EQ(error.toStdString(), c.reason);
    }
}

TEST(LaunchOptions, HelpEndsTheReadingWhereverItStands)
{
    // The last line would be refused for its scale of 9, but the reading ends at -h before getting
    // there, so parse() still succeeds.
    for (auto words : { std::initializer_list<const char*> { "--help" }, { "-h" }, { "--data", "d", "-h", "--scale", "9" } }) {
        LaunchOptions o;
        QString error;
        EXPECT_TRUE(LaunchOptions::parse(line(words), o, error)) << error.toStdString();
        EXPECT_TRUE(o.help);
        EXPECT_TRUE(o.url.isEmpty()) << "-h is no address";
    }
}

} // namespace
