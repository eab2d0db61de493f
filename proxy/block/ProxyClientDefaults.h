#pragma once
#include <QString>

// The client-identity values the defaults block of the proxy request is built
// from. An empty text (for numbers: not above 0) keeps the block's built-in value.
struct ProxyClientDefaults {
    QString version;
    QString platformName;
    QString serial;
    QString imsi;
    int screenWidth = 0;
    int screenHeight = 0;
    QString userAgent;
    QString bid, pfid, bseq, imei, prd, btype, bmode, pver, channel;

    // From the settings manager's published values; all empty without one.
    static ProxyClientDefaults fromSettings();
};
