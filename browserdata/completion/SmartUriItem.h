#pragma once
#include <QString>

// One address suggestion or candidate. Typed addresses and bookmarks have
// no title; generated suggestions carry the address's display form.
struct SmartUriItem {
    QString url;
    QString title;
};
