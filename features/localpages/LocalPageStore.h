#pragma once
#include "net/ext/IExtRequestHost.h"
#include <QByteArray>
#include <QHash>
#include <QString>

class Xhtml2;

// The built-in pages: each resource file holds one scrambled page message
// (markup, pictures, title). A page's pieces are kept by name for the rest
// of the run, so the page and its pictures come from one read. Only "ext:"
// addresses name resource files, and only plain file names. Engine thread.
class LocalPageStore : public ILocalPageSource {
public:
    static LocalPageStore& instance();
    // Serves the ext transactions and the engine window's loaders.
    static void registerAsLocalPages();

    // The resource file name an "ext:" address stands for; the address
    // itself when it names none.
    static QString resourceName(const QString& address);
    // The file of a resource name: the help folder for the help and error
    // pages, else the user-data folder.
    static QString resourcePath(const QString& name);
    static bool isHelpResource(const QString& name);
    // Reads and unscrambles the resource an "ext:" address names. False
    // when the address names no plain file name or the file does not open;
    // true once opened, even when unscrambling fails (out then partial).
    static bool loadResource(const QString& address, QByteArray& out);
    // The same for a file path the caller made.
    static bool loadResourceFile(const QString& path, QByteArray& out);

    // The piece under key, reading the resource (or else the key) once.
    QByteArray page(const QString& resource, const QString& key);
    QByteArray pageByKey(const QString& key) { return page(key, key); }
    QByteArray pageTitle(const QString& resource) { return page(resource, resource + QStringLiteral(":title")); }
    // The piece under key; a message given for a key not yet stored is
    // stored first (a stored page is never replaced by it).
    QByteArray cachedPage(const QString& key, const Xhtml2& message);
    void addPage(const QString& key, const Xhtml2& message);

    // ILocalPageSource: the frame's page holds the pictures it names.
    QByteArray page(const QString& frameAddress, const QString& address, bool raw) override;

private:
    bool storeResource(const QString& name, const QByteArray& content);

    QHash<QString, QByteArray> m_pieces;
};
