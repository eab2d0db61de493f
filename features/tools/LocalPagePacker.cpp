// Build step: packs every page of the source folder (NAME.html, pictures in
// its "localimg" folder) into the resource file NAME of the help folder
// (help and error pages) or the user-data folder.
#include "features/localpages/LocalPagePack.h"
#include "features/localpages/LocalPageStore.h"
#include "net/codec/ProtocolKeys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

// Returns 2 for wrong usage and 1 for the first failure, which ends the run; resource files
// written before it stay in place.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Five counts the program name, so four arguments are needed.
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: LocalPagePacker KEYS.ini SOURCE HELP_OUT USDATA_OUT\n");
        return 2;
    }
    QString error;
    // Keys are loaded before the loop, so a key file that fails to load stops the run before any
    // output is written.
    if (!ProtocolKeys::loadFromFile(args.at(1), &error)) {
        std::fprintf(stderr, "LocalPagePacker: %s\n", qPrintable(error));
        return 1;
    }
    const QDir source(args.at(2));
    const QString pictures = source.filePath(QStringLiteral("localimg"));
    for (const QFileInfo& page : source.entryInfoList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name)) {
        QFile in(page.filePath());
        QByteArray packed;
        // The page is read and packed only if it opened, as the second test is skipped otherwise.
        if (!in.open(QIODevice::ReadOnly) || !packLocalPage(in.readAll(), pictures, packed, &error)) {
            std::fprintf(stderr, "LocalPagePacker: %s: %s\n", qPrintable(page.filePath()), qPrintable(error));
            return 1;
        }
        // Only the last suffix is cut: "a.b.html" becomes the resource "a.b".
        const QString name = page.completeBaseName();
        const QString folder = LocalPageStore::isHelpResource(name) ? args.at(3) : args.at(4);
        QDir().mkpath(folder);
        QFile out(QDir(folder).filePath(name));
        // An existing resource is overwritten, and a write that takes fewer bytes than were packed
        // counts as a failure.
        if (!out.open(QIODevice::WriteOnly) || out.write(packed) != packed.size()) {
            std::fprintf(stderr, "LocalPagePacker: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}
