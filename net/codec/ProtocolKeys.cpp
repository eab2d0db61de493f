/*
 * Reads the codec keys from an ini table, checks their lengths and publishes them as one immutable
 * set for the process. Loading runs from file to table to a local ProtocolKeys and ends in
 * install; a failure on the way leaves the installed set as it was. Codecs fetch the set through
 * current and hold their own reference, so install and uninstall may run while a codec is working.
 */
#include "net/codec/ProtocolKeys.h"

#include "foundation/config/IniFile.h"
#include "foundation/device/DeviceHelpers.h"

#include <mutex>

namespace {

// Guards the g_keys pointer only; the set behind it is const.
std::mutex g_keysMutex;
std::shared_ptr<const ProtocolKeys> g_keys;

template <size_t N>
bool readHexBytes(const IniFile& ini, const char* key, std::array<uint8_t, N>& out, QString* error)
{
    QString text;
    const QByteArray bytes = ini.readValue(ProtocolKeys::kSection, key, text)
        ? QByteArray::fromHex(text.trimmed().toLatin1()) : QByteArray();
    // A missing value gives no bytes and fails the same test as a malformed one. An 8-byte key
    // needs 16 digits.
    if (text.trimmed().size() != int(2 * N) || bytes.size() != int(N)) {
        if (error)
            *error = QStringLiteral("%1 must be %2 hexadecimal digits").arg(key).arg(2 * N);
        return false;
    }
    for (size_t i = 0; i < N; ++i)
        out[i] = uint8_t(bytes[int(i)]);
    return true;
}

bool readKeyText(const IniFile& ini, const char* key, QByteArray& out, QString* error)
{
    QString text;
    // The length counts UTF-8 bytes, so characters outside ASCII take up more than one of the 16.
    if (!ini.readValue(ProtocolKeys::kSection, key, text) || text.toUtf8().size() != 16) {
        if (error)
            *error = QStringLiteral("%1 must be a text of 16 characters").arg(key);
        return false;
    }
    out = text.toUtf8();
    return true;
}

} // namespace

bool ProtocolKeys::fromIni(const IniFile& ini, ProtocolKeys& keys, QString* error)
{
    // Filled apart from keys, so a bad value part way leaves the caller's set unchanged.
    ProtocolKeys read;
    if (!readHexBytes(ini, "XorKey", read.xorKey, error) || !readKeyText(ini, "M9DefaultKey", read.m9DefaultKey, error)
        || !readKeyText(ini, "M9DecodeKey", read.m9DecodeKey, error)
        || !readKeyText(ini, "M9EncodeKey", read.m9EncodeKey, error)
        || !readHexBytes(ini, "M9Derive", read.derive, error))
        return false;
    keys = read;
    return true;
}

bool ProtocolKeys::loadFromFile(const QString& path, QString* error)
{
    IniFile ini;
    if (!ini.loadFromFile(path)) {
        if (error)
            *error = QStringLiteral("cannot read %1").arg(path);
        return false;
    }
    ProtocolKeys keys;
    if (!fromIni(ini, keys, error))
        return false;
    install(keys);
    return true;
}

bool ProtocolKeys::loadFromBundle(QString* error)
{
    return loadFromFile(bundleResourcePath() + QStringLiteral("/Brisenda/setting/defsetting.ini"), error);
}

void ProtocolKeys::install(const ProtocolKeys& keys)
{
    // Copied before locking, so readers do not wait for the allocation.
    auto copy = std::make_shared<const ProtocolKeys>(keys);
    std::lock_guard<std::mutex> lock(g_keysMutex);
    g_keys = std::move(copy);
}

void ProtocolKeys::uninstall()
{
    std::lock_guard<std::mutex> lock(g_keysMutex);
    g_keys.reset();
}

std::shared_ptr<const ProtocolKeys> ProtocolKeys::current()
{
    std::lock_guard<std::mutex> lock(g_keysMutex);
    return g_keys;
}
