#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QWebFrame;
class QWebPage;

// Writes a page to files: its markup (type 0), its text (type 1), or its
// markup with the resources it names (type 2). Engine thread only; every
// failure answers false.
//
// Names that come from page addresses never become paths unchecked: a name is
// cut to its last component, and empty, ".", "..", control characters and
// separators are refused (a generated name stands in); every write stays in
// its folder; equal names of different addresses get a numeric suffix and the
// markup points at the renamed file.
class PageSaver {
public:
    // The bytes the page received for an address (empty when none are kept).
    using ResourceBytes = std::function<QByteArray(const QUrl&)>;

    explicit PageSaver(QWebPage& page);

    void setResourceBytes(ResourceBytes source) { m_resourceBytes = std::move(source); }

    // An empty folder saves into the product data directory.
    bool savePageToFolder(const QString& folder, const QString& name, int type);

    // Fetches an image address for the document of the focused frame (the
    // main frame when none has the focus), as the document would, so its
    // bytes join the page's resources; the answer is not waited for. False
    // for an empty or unusable address or a frame without a document.
    bool requestImageResource(const QString& address);

    // The text of the frame's document as the text save writes it, appended
    // to a buffer that already ends in a byte (the save's byte-order mark).
    static void extractPageText(QWebFrame& frame, QByteArray& buffer, bool includeChildFrames);
    // True only when the path is not empty, the file opened and every byte was written.
    static bool writeBytesToFile(const QString& path, const QByteArray& bytes);
    // The file name of an address: nothing from the first "?", "\" read as
    // "/" in file addresses, then the part after the last "/".
    static QString fileNameOfAddress(const QString& address);

private:
    bool saveMarkup(const QString& path);
    bool saveText(const QString& path);
    bool saveWithResources(const QString& folder, const QString& name);

    QWebPage& m_page;
    ResourceBytes m_resourceBytes;
};
