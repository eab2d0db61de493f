/*
 * Hands every caller the same process-wide record of replaceable addresses.
 */
#include "foundation/tables/ServerAddresses.h"

#include "foundation/base/StaticLocal.h"

ServerAddresses& ServerAddresses::instance()
{
    static StaticLocal<ServerAddresses> holder;
    return holder.get();
}
