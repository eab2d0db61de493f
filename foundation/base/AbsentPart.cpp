#include "foundation/base/AbsentPart.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

void noteAbsentPart(const char* part, const char* consequence)
{
    static std::mutex mutex;
    static std::set<std::string>* noted = new std::set<std::string>; // lives to the exit, like the threads that call
    std::lock_guard<std::mutex> lock(mutex);
    if (!noted->insert(part).second)
        return;
    std::fprintf(stderr, "absent part: no %s: %s\n", part, consequence);
}
