#pragma once
#include <QString>

// Addresses that server data replaces at run time (engine command 106):
// the app-center address and the second server address of the page ads.
// Written and read on the engine thread only.
struct ServerAddresses {
    QString appCenterAddress;
    QString secondServerAddress;

    static ServerAddresses& instance();
};
