#pragma once
#include <QString>
#include <cstdint>

// The name of every cached body, page and icon file: the decimal text of a
// 31-bit hash of the address exactly as given (query and fragment included).
// Two addresses with the same hash share one name.
uint32_t cacheStringHash(const QString& text);
QString cacheFileName(const QString& url);
