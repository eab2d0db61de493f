#pragma once
#include <QString>
#include <QUrl>
#include <cstdint>
#include <optional>

// Typed text to loadable addresses, store links and history identifiers.
// Stateless; main thread.

// The command hash: h = h * 31 + byte over the UTF-8 bytes, from 0, wrapping.
int32_t commandHash(const QString& text);

// An internal "ext:" address as the system web view can load it.
QString stripExtPrefix(const QString& text);
// "http://" in front of text with no ":" that does not begin with "/".
QString addDefaultScheme(const QString& text);
// A URL of typed text, escaping what a URL may not hold; none when impossible.
std::optional<QUrl> urlFromAddressString(const QString& text);
// Links into the app store; the host is the bundle setting ("Port",
// "AppStoreHost") unless one is given.
bool isAppStoreLink(const QString& text);
bool isAppStoreLink(const QString& text, const QString& storeHost);
QString appStoreHost();

QString makeUuid();
int32_t makeUuidHashId();

// The short form of an address shown once a page has loaded.
QString shortDisplayURL(const QString& text);
