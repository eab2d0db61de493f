/*
 * Builds one lasting record of device identity and screen size, and form-encodes text for URLs.
 * The environment has to be set before the record is first asked for. Construction copies the
 * device answers in and passes the model text and screen size on to the client identity, which
 * also serves as the fallback when the record has no model text.
 */
#include "services/mobile/MobileInfo.h"

#include "foundation/device/DeviceHelpers.h"

#include <atomic>

namespace {
std::atomic<IMobileEnvironment*> g_environment { nullptr };

// The helpers fill a zeroed buffer of 100 bytes.
template <class Fill>
QString fromBuffer(Fill fill)
{
    // The helper is offered 99 of the 100 bytes, so the last one stays zero and ends the string.
    char buffer[100] = {};
    return fill(buffer, sizeof buffer - 1) ? QString::fromUtf8(buffer) : QString();
}
}

QString IMobileEnvironment::deviceIdentifier() const
{
    return fromBuffer([](char* b, size_t n) { return ::deviceIdentifier(b, n) != nullptr; });
}

QString IMobileEnvironment::deviceMachineName() const
{
    return fromBuffer([](char* b, size_t n) { return ::deviceMachineName(b, n) != nullptr; });
}

void MobileInfo::setEnvironment(IMobileEnvironment* environment)
{
    g_environment.store(environment);
}

MobileInfo* MobileInfo::instance()
{
    IMobileEnvironment* environment = g_environment.load();
    // Tested before the static below, so a call made too early does not prevent creation later.
    if (!environment)
        return nullptr;
    // Holds the first environment by reference: a later setEnvironment does not rebind it, and
    // that object must outlive the record.
    static MobileInfo* info = new MobileInfo(*environment, ScreenMetrics::instance());
    return info;
}

MobileInfo::MobileInfo(IMobileEnvironment& environment, const ScreenMetrics& screen)
    : m_environment(environment)
{
    m_ready = true;
    m_deviceIdentifier = environment.deviceIdentifier();
    // Uses the setter so that an empty answer leaves the client identity's model as it was.
    setModelText(environment.deviceMachineName());
    m_width = screen.size().width;
    m_height = screen.size().height;
    environment.setClientScreenSize(m_width, m_height);
}

QString MobileInfo::modelText() const
{
    return m_modelText.isEmpty() ? m_environment.clientModelText() : m_modelText;
}

void MobileInfo::setModelText(const QString& model)
{
    if (model.isEmpty())
        return;
    m_modelText = model;
    m_environment.setClientModelText(model);
}

QString urlFormEncode(const QString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto b = uint8_t(c);
        if (b == ' ') {
            out += '+';
        } else if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '-'
                   || b == '.' || b == '_') {
            out += char(b);
        } else {
            // Bytes outside ASCII come here one by one: é is C3 A9 in UTF-8 and becomes "%C3%A9".
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return QString::fromLatin1(out);
}
