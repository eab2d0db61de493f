#pragma once
#include <QString>
#include <cstdint>

// The size, speed and time texts of the download rows.
// Sizes step KB, MB, GB in single precision, so 4294967295 reads "4.00GB".
QString formatByteSize(uint64_t bytes);
// "hh:mm:ss"; the hours grow past two digits.
QString formatElapsedTime(uint64_t seconds);
