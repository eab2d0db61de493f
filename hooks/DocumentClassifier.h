#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

// How a main-frame document is classified when it begins: mobile, internal
// or small, from its address, type and length. Pure; the site lists are
// bundle settings ("[Hooks] MobileSitePrefixes", "MobileHostSuffixes").
struct DocumentClassifier {
    QStringList sitePrefixes; // compared with the address, any case
    QStringList hostSuffixes; // compared with the end of the host, any case

    // The class the engine makes for a type: HTML for HTML, XHTML and WAP
    // XHTML (the HTML parser reads all three) and for unknown types.
    static bool isHtmlDocumentType(const QString& mimeType);
    // XHTML Mobile: the WAP XHTML type, or an HTML document at a phone address.
    static bool isXhtmlMobile(const QString& originalMimeType, const QString& address);

    struct Result {
        uint8_t flags = 0; // FrameRecord flag bits
        bool xhtmlMobile = false;
    };
    Result classify(const QString& address, const QString& originalMimeType, const QByteArray& contentLength) const;

    // From the bundle settings of the settings manager (empty without one).
    static DocumentClassifier fromSettings();
};
