/*
 * Checks the device details that MobileInfo offers, using an in-memory environment that also
 * records what is written back to it. Separate tests cover form encoding of URL text and the
 * conversion of a screen frame to pixels.
 */
#include "services/mobile/MobileInfo.h"

#include <gtest/gtest.h>

namespace {

// The machine name starts empty, which stands for a name that cannot be read.
class FakeEnvironment : public IMobileEnvironment {
public:
    QString deviceIdentifier() const override { return "device-id"; }
    QString deviceMachineName() const override { return machine; }
    QString clientModelText() const override { return stored; }
    void setClientModelText(const QString& model) override { stored = model; }
    void setClientScreenSize(int w, int h) override { width = w; height = h; }
    QString machine;
    QString stored;
    // No screen has a size of -1, so any other value proves that MobileInfo reported one.
    int width = -1, height = -1;
};

TEST(MobileInfo, ModelTextAndScreen)
{
    FakeEnvironment env;
    // The name must be set before MobileInfo is built, because building it already reads the name
    // and stores the model.
    env.machine = "Tablet3,4";
    // Fractions are cut off, not rounded: 768.9 becomes 768.
    MobileInfo info(env, ScreenMetrics(ScreenFrame { 768.9, 1024.2, 1.0 }));
    EXPECT_TRUE(info.isReady());
    EXPECT_EQ(info.modelText(), "Tablet3,4");
    EXPECT_EQ(env.stored, "Tablet3,4");
    EXPECT_EQ(info.width(), 768);
    EXPECT_EQ(info.height(), 1024);
    EXPECT_EQ(env.width, 768);
    EXPECT_EQ(env.height, 1024);
    EXPECT_EQ(info.deviceIdentifier(), "device-id");
}

TEST(MobileInfo, UnreadableMachineNameFallsBackToTheStoredModel)
{
    FakeEnvironment env;
    env.stored = "Stored,1";
    MobileInfo info(env, ScreenMetrics(ScreenFrame {}));
    EXPECT_EQ(info.modelText(), "Stored,1");
    EXPECT_EQ(env.stored, "Stored,1") << "not overwritten";
    // An empty model text is ignored and does not erase the stored one.
    info.setModelText("");
    EXPECT_EQ(env.stored, "Stored,1");
}

TEST(MobileInfo, CellAndPositionAreFixed)
{
    FakeEnvironment env;
    MobileInfo info(env, ScreenMetrics(ScreenFrame {}));
    EXPECT_EQ(info.cell().mnc, "0");
    EXPECT_EQ(info.cell().mcc, "0");
    EXPECT_EQ(info.cell().lac, 0);
    EXPECT_EQ(info.cell().cid, 0);
    EXPECT_EQ(info.position().latitude, 0);
    EXPECT_EQ(info.position().longitude, 0);
}

TEST(UrlFormEncode, Table)
{
    // Text is encoded from its UTF-8 bytes, so one accented letter gives two escapes. Space
    // becomes a plus; letters, digits, hyphen, dot and underscore stay, but the star and the tilde
    // are escaped.
    const std::pair<QString, QString> cases[] = {
        { "a b", "a+b" },
        { "~", "%7E" },
        { QString::fromUtf8("\xC3\xA9"), "%C3%A9" },
        { "", "" },
        { "A-z.0_9*", "A-z.0_9%2A" },
        { "a&b=c/d", "a%26b%3Dc%2Fd" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(urlFormEncode(in), out) << in.toStdString();
}

} // namespace

namespace {

TEST(ScreenMetrics, MainScreenFrameAndScale)
{
    const ScreenFrame frame = ScreenMetrics::mainScreenFrame();
    EXPECT_EQ(frame.width, 768);
    EXPECT_EQ(frame.height, 1004) << "the application frame leaves out the status bar";
    // The fraction goes before scaling: 768.5 becomes 768 and then 1536, where scaling first would
    // give 1537.
    const ScreenMetrics doubled(ScreenFrame { 768.5, 1004.7, 2.0 });
    EXPECT_EQ(doubled.size().width, 1536);
    EXPECT_EQ(doubled.size().height, 2008);
    EXPECT_FALSE(doubled.isLandscape());
}

} // namespace
