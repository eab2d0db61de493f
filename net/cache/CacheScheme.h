#pragma once
#include <QString>

// Addresses whose scheme begins with "file" or "ext" (any case) are local
// already and never cached.
bool isLocalSchemeForCache(const QString& url);
