/*
 * Holds the one registered home tab list, a pointer not owned here, null until set.
 */
#include "port/pagefeatures/IHomeTabList.h"

namespace {
IHomeTabList*& registered()
{
    static IHomeTabList* list = nullptr;
    return list;
}
} // namespace

void IHomeTabList::setList(IHomeTabList* list)
{
    registered() = list;
}

IHomeTabList* IHomeTabList::list()
{
    return registered();
}
