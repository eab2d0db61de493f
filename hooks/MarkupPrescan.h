#pragma once
#include <QByteArray>
#include <QString>

// What the head of an HTML document says about the page before the engine
// parses it: an XHTML Mobile doctype, an XHTML content type given by
// http-equiv, a "MobileOptimized" meta. Reads up to "<body" or 16 KiB.
class MarkupPrescan {
public:
    static constexpr int kLimit = 16 * 1024;

    // Feeds the next bytes; false once the scan has ended.
    bool feed(const QByteArray& bytes);
    bool done() const { return m_done; }
    bool marksMobilePage() const { return m_mobile; }

    // The meta rules, also used for elements found after the load.
    static bool metaMarksMobilePage(const QString& name, const QString& httpEquiv, const QString& content, bool hasContent);
    static bool doctypeMarksMobilePage(const QString& publicId);

private:
    void scan();

    QByteArray m_head;
    bool m_done = false;
    bool m_mobile = false;
};
