/*
 * Checks the device helpers against a SystemDevice whose facts can be set, along with rectangle,
 * digest and path functions. Those facts live in one shared instance, so tests that change them
 * use the DeviceTest fixture, which saves them first and puts them back. Several helpers fill a
 * char buffer supplied by the caller, and some checks pass a buffer too small for the full text to
 * see where it is cut or refused.
 */
#include "foundation/device/DeviceHelpers.h"
#include "foundation/device/SystemDevice.h"
#include "platform/ui/controls/Pasteboard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Restores the device's stand-in facts that a test changes.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SystemDevice& d = SystemDevice::instance();
        m_version = d.systemVersion();
        m_model = d.machineModel();
        m_unique = d.uniqueIdentifier();
        m_interface = d.networkInterfaceName();
    }
    // Runs even when a failed ASSERT ends the test early, so changed facts do not reach the next
    // test.
    void TearDown() override
    {
        SystemDevice& d = SystemDevice::instance();
        d.setSystemVersion(m_version);
        d.setMachineModel(m_model);
        d.setUniqueIdentifier(m_unique);
        d.setNetworkInterfaceName(m_interface);
    }

    QString m_version, m_model, m_unique, m_interface;
};

TEST(UnionRect, EmptyRulesDifferForTheTwoArguments)
{
    // With its negative height this rectangle covers y from 5 to 10. Joined with the square from
    // 20 to 25 it spans x 0 to 25 and y 5 to 25, which gives (0, 5, 25, 20). As the second
    // argument it counts as empty, and the first comes back alone.
    const QRectF odd(0, 10, 10, -5);  // negative height: not empty as the first
    const QRectF normal(20, 20, 5, 5);
    EXPECT_EQ(unionRect(odd, normal), QRectF(0, 5, 25, 20));
    EXPECT_EQ(unionRect(normal, odd), normal);
    EXPECT_EQ(unionRect(QRectF(0, 0, 0, 5), normal), normal);
    EXPECT_EQ(unionRect(normal, QRectF(0, 0, 5, 0)), normal);
    EXPECT_EQ(unionRect(QRectF(0, 0, -1, 5), QRectF(0, 0, 5, -1)), QRectF());
    EXPECT_EQ(unionRect(QRectF(0, 0, 10, 10), QRectF(5, 5, 10, 10)), QRectF(0, 0, 15, 15));
}

TEST_F(DeviceTest, MachineNameNeedsRoomForItsTerminator)
{
    SystemDevice::instance().setMachineModel("iPad2,1");
    char buffer[16];
    // The fill byte shows that a refused call leaves the start of the buffer alone.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(deviceMachineName(buffer, 8), nullptr);
    EXPECT_EQ(buffer[0], 'z');
    ASSERT_NE(deviceMachineName(buffer, 9), nullptr);
    EXPECT_STREQ(buffer, "iPad2,1");
}

TEST(Md5HexUpper, KnownDigests)
{
    char buffer[41];
    EXPECT_STREQ(md5HexUpper("", buffer, sizeof buffer), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_STREQ(md5HexUpper("abc", buffer, sizeof buffer), "900150983CD24FB0D6963F7D28E17F72");
    // A size of 5 leaves room for four digits and the terminator, so "900150..." is cut to "9001".
    md5HexUpper("abc", buffer, 5);
    EXPECT_STREQ(buffer, "9001");
}

TEST_F(DeviceTest, IdentifierFallsBackFromUniqueIdToAddressToFixedText)
{
    SystemDevice& d = SystemDevice::instance();
    char buffer[41];

    d.setUniqueIdentifier("0123456789abcdef0123456789abcdef");
    EXPECT_STREQ(deviceIdentifier(buffer, sizeof buffer), "0123456789abcdef0123456789abcdef");

    // Too short to count; the loopback interface has an all-zero address.
    d.setUniqueIdentifier("0123456789abcdef012");
    d.setNetworkInterfaceName("lo");
    EXPECT_EQ(macAddressHex(), "000000000000");
    // A second buffer is needed: with a shared one, both results would be the same memory and the
    // comparison could not fail. The digest is taken over the address as hex text.
    char expected[41];
    EXPECT_STREQ(deviceIdentifier(buffer, sizeof buffer), md5HexUpper("000000000000", expected, sizeof expected));

    d.setUniqueIdentifier("");
    // With no such interface the address is empty, so there is nothing to hash and the fixed text
    // is used.
    d.setNetworkInterfaceName("nosuchif9");
    EXPECT_TRUE(macAddressHex().isEmpty());
    EXPECT_STREQ(deviceIdentifier(buffer, sizeof buffer), "GFNAL_LQPMSX_HJGJSWS_MCKP");
}

TEST_F(DeviceTest, VersionNumberAndPasteboard)
{
    SystemDevice& d = SystemDevice::instance();
    d.setSystemVersion("4.3.2");
    // Only the first two parts of "4.3.2" go into the number.
    EXPECT_FLOAT_EQ(osVersionNumber(), 4.3f);

    ui::Pasteboard& board = ui::Pasteboard::generalPasteboard();
    board.setString("before");
    // A null text returns 0 and leaves the earlier content on the board.
    EXPECT_EQ(copyTextToPasteboard(QString()), 0);
    EXPECT_EQ(board.string(), "before");
    EXPECT_EQ(copyTextToPasteboard("copied"), 1);
    EXPECT_EQ(board.valueForPasteboardType(ui::Pasteboard::PlainTextType), "copied");

    d.setSystemVersion("2.2");
    EXPECT_EQ(copyTextToPasteboard("too old"), 0);
}

TEST(DevicePaths, BufferFormsAreCutAndTerminated)
{
    char small[6];
    bundleResourcePath(small, sizeof small);
    // Six bytes hold five characters and the terminator.
    EXPECT_EQ(std::strlen(small), 5u);
    char full[512];
    bundleResourcePath(full, sizeof full);
    EXPECT_EQ(QString::fromUtf8(full), SystemDevice::instance().bundlePath() + "/res");
    char caches[512];
    // This path ends with a slash while the resource path above does not, which matters when a
    // file name is appended.
    EXPECT_TRUE(QString::fromUtf8(cachesDirectory(caches, sizeof caches)).endsWith("/Caches/"));
    EXPECT_STREQ(themeImageDirectory(), "res/Themes/Classic/Images/core");
}

TEST(ExtendedVisibleRect, ThreeScreensAroundTheVisibleArea)
{
    const QSizeF screen = SystemDevice::instance().cachedScreenSize();
    // The area starts one screen left of and above the offset and is three screens wide and high.
    // On a 320 by 480 screen that would be x = 50 - 320 = -270, y = 400 - 480 = -80, and a size of
    // 960 by 1440.
    EXPECT_EQ(extendedVisibleRect(QSizeF(100, 100), QPointF(50, 400)),
        QRectF(50 - screen.width(), 400 - screen.height(), 3 * screen.width(), 3 * screen.height()));
    // A size larger than the screen takes the screen's place as the unit: 520 by 780 would give
    // (-520, -780, 1560, 2340).
    const QSizeF large(screen.width() + 200, screen.height() + 300);
    EXPECT_EQ(extendedVisibleRect(large, QPointF(0, 0)),
        QRectF(-large.width(), -large.height(), 3 * large.width(), 3 * large.height()));
}

} // namespace
