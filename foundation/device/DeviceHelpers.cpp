/*
 * Answers questions about the device and its folders from the SystemDevice singleton and from
 * cachesRoot, and hands the text out as QString or in a caller's C buffer. Buffer copies go
 * through copyTerminated, while md5HexUpper formats straight into its buffer. deviceIdentifier
 * ties the helpers together: it takes the device's own identifier, else hashes what macAddressHex
 * reads through a socket, else copies a constant.
 */
#include "foundation/device/DeviceHelpers.h"

#include "foundation/device/SystemDevice.h"
#include "foundation/files/AppFolders.h"
#include "platform/ui/controls/Pasteboard.h"

#include <QCryptographicHash>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* kFallbackIdentifier = "GFNAL_LQPMSX_HJGJSWS_MCKP";

// Cuts the text to length - 1 bytes so that the terminator fits: 10 bytes into a buffer of 8
// leaves 7 and the zero. The cut counts bytes, so it may split a multi-byte UTF-8 character.
void copyTerminated(const QByteArray& text, char* buffer, size_t length)
{
    if (!buffer || length == 0)
        return;
    const size_t n = std::min(static_cast<size_t>(text.size()), length - 1);
    std::memcpy(buffer, text.constData(), n);
    buffer[n] = '\0';
}

// Reads the interface's hardware address; false when the interface is absent
// or has none.
bool hardwareAddress(const QString& interfaceName, unsigned char out[6])
{
    const QByteArray name = interfaceName.toLocal8Bit();
    // Index 0 means that no interface has this name, so no socket is opened for it.
    if (if_nametoindex(name.constData()) == 0) {
        std::fputs("Error: if_nametoindex error/n", stderr);
        return false;
    }
    // The socket carries no traffic; ioctl only needs a descriptor to address the interface
    // through.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        std::fputs("Error: sysctl, take 1/n", stderr);
        return false;
    }
    // The zeroed request and the limit of IFNAMSIZ - 1 together keep the copied name terminated.
    ifreq request {};
    std::strncpy(request.ifr_name, name.constData(), IFNAMSIZ - 1);
    // The result is kept in a variable so that the descriptor is closed on success and failure
    // alike.
    const bool ok = ::ioctl(fd, SIOCGIFHWADDR, &request) == 0;
    ::close(fd);
    if (!ok) {
        std::fputs("Error: sysctl, take 2", stderr);
        return false;
    }
    std::memcpy(out, request.ifr_hwaddr.sa_data, 6);
    return true;
}

} // namespace

const char* themeImageDirectory()
{
    return "res/Themes/Classic/Images/core";
}

QRectF unionRect(const QRectF& first, const QRectF& second)
{
    const bool firstEmpty = first.width() <= 0 || first.height() == 0;
    const bool secondEmpty = second.width() <= 0 || second.height() <= 0;
    if (firstEmpty && secondEmpty)
        return QRectF();
    if (firstEmpty)
        return second;
    if (secondEmpty)
        return first;
    // Only the first rectangle can still have a negative height here. Normalizing turns (0, 10,
    // 10, -10) into (0, 0, 10, 10), so that the edges below compare correctly.
    const QRectF a = first.normalized();
    const QRectF b = second.normalized();
    const qreal left = std::min(a.left(), b.left());
    const qreal top = std::min(a.top(), b.top());
    const qreal right = std::max(a.right(), b.right());
    const qreal bottom = std::max(a.bottom(), b.bottom());
    return QRectF(left, top, right - left, bottom - top);
}

float osVersionNumber()
{
    return SystemDevice::instance().osVersionNumber();
}

int copyTextToPasteboard(const QString& text)
{
    // An empty text that is not null passes this test and is put on the pasteboard.
    if (osVersionNumber() < 3.0f || text.isNull())
        return 0;
    ui::Pasteboard::generalPasteboard().setValue(text.toUtf8(), QString::fromLatin1(ui::Pasteboard::PlainTextType));
    return 1;
}

const char* deviceMachineName(char* buffer, size_t length)
{
    const QByteArray model = SystemDevice::instance().machineModel().toLatin1();
    // Tested before the copy, so a model is refused rather than cut. A model of 7 characters needs
    // a length of 9 or more.
    if (!buffer || static_cast<size_t>(model.size()) + 1 >= length)
        return nullptr;
    copyTerminated(model, buffer, length);
    return buffer;
}

char* md5HexUpper(const char* text, char* buffer, size_t size)
{
    // A null text is hashed like an empty one.
    const QByteArray digest = QCryptographicHash::hash(QByteArray(text ? text : ""), QCryptographicHash::Md5);
    // Read as unsigned, because a signed byte above 0x7F would be sign-extended and print more
    // than two digits.
    const auto* d = reinterpret_cast<const unsigned char*>(digest.constData());
    // The digits and terminator take 33 bytes; snprintf cuts the text when size is smaller.
    std::snprintf(buffer, size, "%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X%02X",
        d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11], d[12], d[13], d[14], d[15]);
    return buffer;
}

QString macAddressHex()
{
    unsigned char mac[6];
    if (!hardwareAddress(SystemDevice::instance().networkInterfaceName(), mac))
        return QString();
    // Six bytes at two digits each, plus the terminator.
    char text[13];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return QString::fromLatin1(text).toUpper();
}

char* deviceIdentifier(char* buffer, size_t size)
{
    const QString unique = SystemDevice::instance().uniqueIdentifier();
    // A systemd machine id has 32 characters, so it passes and is copied unhashed.
    if (unique.size() > 19) {
        copyTerminated(unique.toUtf8(), buffer, size);
        return buffer;
    }
    const QString mac = macAddressHex();
    if (!mac.isEmpty())
        return md5HexUpper(mac.toLatin1().constData(), buffer, size);
    copyTerminated(QByteArray(kFallbackIdentifier), buffer, size);
    return buffer;
}

void bundleResourcePath(char* buffer, size_t length)
{
    copyTerminated(bundleResourcePath().toUtf8(), buffer, length);
}

QString bundleResourcePath()
{
    return SystemDevice::instance().bundlePath() + QStringLiteral("/res");
}

QRectF extendedVisibleRect(const QSizeF& viewFrameSize, const QPointF& scrollPosition)
{
    // Uses the size fixed at the first request, so a later setScreenSize does not change this
    // area.
    const QSizeF screen = SystemDevice::instance().cachedScreenSize();
    // Each axis takes the larger of view and screen, cut to whole units. A 500 x 1200 view on a
    // 768 x 1024 screen gives 768 and 1200; scrolled to (0, 300), the result starts at (-768,
    // -900) and measures 2304 x 3600.
    const int w = static_cast<int>(viewFrameSize.width() > screen.width() ? viewFrameSize.width() : screen.width());
    const int h = static_cast<int>(viewFrameSize.height() > screen.height() ? viewFrameSize.height() : screen.height());
    return QRectF(scrollPosition.x() - w, scrollPosition.y() - h, 3.0 * w, 3.0 * h);
}

char* cachesDirectory(char* buffer, size_t length)
{
    copyTerminated(cachesRoot().toUtf8(), buffer, length);
    return buffer;
}
