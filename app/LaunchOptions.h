#pragma once
#include <QString>
#include <QStringList>

// The command line: brisenda [--help] [--verbose] [--data DIR] [--keys DIR] [--snapshot FILE] [--snapshot-timeout S] [--scale 1|2] [URL]
struct LaunchOptions {
    QString dataDir;      // empty: the default data root
    QString keysDir;      // empty: the default key folder (outside the data root)
    QString snapshotPath; // set: headless, write the window as PNG and exit
    double snapshotTimeout = 30; // seconds the snapshot waits for the page
    double scale = 1.0;
    QString url;          // kept for the page manager; nothing loads it yet
    bool help = false;    // --help or -h: print the usage and exit
    bool verbose = false; // --verbose: probe and trace lines to standard error

    // False with a message for an unknown option (anything that begins with
    // "-"), a missing value, a scale other than 1 or 2, a time-out that is no positive number, or a second URL.
    // --help (or -h) ends the reading: the rest of the line does not matter.
    static bool parse(const QStringList& arguments, LaunchOptions& options, QString& error);
    static const char* usage();
};
