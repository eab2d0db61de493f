#pragma once
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class IniFile;

// The keys of the body codecs. Their values are settings kept only in the
// bundle's defaults file (section [ServerCodec]); they are read once at start
// and installed for the codecs. Until then every codec call fails.
struct ProtocolKeys {
    std::array<uint8_t, 8> xorKey {};
    QByteArray m9DefaultKey; // 16 characters each
    QByteArray m9DecodeKey;
    QByteArray m9EncodeKey;
    std::array<uint8_t, 4> derive {}; // A4..A7

    static constexpr const char* kSection = "ServerCodec";

    // Takes the keys from the table; false with a reason for a missing or malformed value.
    static bool fromIni(const IniFile& ini, ProtocolKeys& keys, QString* error = nullptr);
    // Reads the file and installs its keys.
    static bool loadFromFile(const QString& path, QString* error = nullptr);
    // The defaults file of the bundle ("Brisenda/setting/defsetting.ini" under its resources).
    static bool loadFromBundle(QString* error = nullptr);

    static void install(const ProtocolKeys& keys);
    static void uninstall();
    // The installed keys, or null.
    static std::shared_ptr<const ProtocolKeys> current();
};
