#pragma once
#include <QString>
#include <QUrl>

// Classifying addresses for the engine port. Stateless, engine thread.

// Whether a page (the referrer; empty for the shell's own loads) may open
// the internal command address. The always-allowed commands pass only for
// the shell or a trusted referrer ("ext:" pages, the maker's own hosts);
// other commands only for a trusted referrer.
bool isInternalCommandUrl(const QString& address, const QString& referrer);

// Whether typed or selected text reads as a web address.
bool isLikelyWebAddress(const QString& text);

// Four dotted decimal parts, each at most 254.
bool isIPv4Address(const QString& host);

// The address starts with one of the schemes the browser loads as typed
// ("http", "https", "file", "ftp", "mail", "mailto", and "about" when
// withAbout) followed by ":", or its second character is ":" (a drive path).
bool hasLoadableSchemePrefix(const QString& address, bool withAbout);

// The address completed with "http://" when it has no loadable scheme.
QString completeTypedAddress(const QString& address, bool withAbout);

// Percent-encodes the query (and the rest that is not ASCII) of an address
// in a legacy encoding such as GBK; other names give the URL as UTF-8.
QUrl urlWithEncoding(const QString& address, const QString& encodingName);
