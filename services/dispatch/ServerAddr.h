#pragma once
#include <QString>

// The addresses of the maker's dispatch and statistics servers and the proxy
// overrides, read once from "ServerAddr.ini" in the settings folder: lines
// between "[ServerAddrBegin]" and "[ServerAddrEnd]", key=value each (CR LF or
// LF line ends). A file without its end marker is ignored as a whole. The
// defaults are [ServerDefaults] of the bundle's defaults file.
class ServerAddr {
public:
    // Created and loaded on first use.
    static ServerAddr& instance();
    // For tests: read the file again at the next instance().
    static void reset();
    // The safety server's address ("SafetyAddr" of the file, else of the
    // defaults); read once, from any thread.
    static QString safetyAddress();

    ServerAddr();
    void load();

    QString mainDispatchAddress;
    QString spareDispatchAddress1;
    QString spareDispatchAddress2;
    QString statisticsAddress1;
    QString statisticsAddress2;
    QString proxyOverride;
    QString foxyServerOverride;
};
