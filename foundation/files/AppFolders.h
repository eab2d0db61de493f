#pragma once
#include <QString>
#include <functional>

// Every data folder of the system, named by one function each. They only
// compute paths; creating a folder is the caller's business (createDirectory).
//
// All of them lie under one data root:
//   <root>/Documents/        dataRootPath: user data, configuration, settings
//   <root>/Library/Caches/   cachesRoot: caches that may be rebuilt
// The root is "$XDG_DATA_HOME/brisenda/" ("~/.local/share/brisenda/" when the
// variable is unset) until setDataRoot is called: the application calls it for
// "--data DIR" before any thread starts, tests call it with a temporary folder.

// Sets the data root; an empty dir restores the default. Thread-safe.
void setDataRoot(const QString& dir);
// The data root itself, ending with "/".
QString dataRoot();
// Creates the data root when missing and checks that a file can be written
// in it; false with one line naming the folder and the reason otherwise.
bool prepareDataRoot(QString& error);

QString dataRootPath();               // <root>/Documents/
QString configDirectory();            // data root + "BrisendaConfig/"
QString configurationDirectory();     // data root + "Configuration/"
QString productDataDirectory();       // data root + "Brisenda/"
QString settingDirectory();           // data root + "Brisenda/setting/"
QString faviconDirectory();           // product data + "favicon/"
QString myNaviDirectory();            // product data + "MyNavi/"
QString appCenterDirectory();         // product data + "appcenter/"
QString tempDirectory();              // product data + "Temp/"
QString formDirectory();              // config + "Form/"
QString cachesRoot();                 // <root>/Library/Caches/
QString subResourceMetaDataDirectory(); // caches root + "SubResMetaData/"
QString subResourceDirectory();       // caches root + "SubRes/"
QString pageResourceDirectory();      // caches root + "PageRes/"
QString pageMetaDataDirectory();      // caches root + "MetaData/"
QString cookieDirectory();            // caches root + "Cookie/"
QString flashDirectory();             // caches root + "flash/"
QString picturesDirectory();          // data root + "Pictures/": the photo album
// The root of the storage volume's information, else dataRootPath.
QString storageRootPath();
// The local error pages' folder, named by the user-data service, which
// registers the provider at start-up; empty until then.
QString errorPageDirectory();
void setErrorPageDirectoryProvider(std::function<QString()> provider);
