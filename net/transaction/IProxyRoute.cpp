/*
 * Keeps the registered route as a plain pointer, never deleted here.
 */
#include "net/transaction/IProxyRoute.h"

namespace {
IProxyRoute* g_route = nullptr;
}

IProxyRoute* IProxyRoute::current()
{
    return g_route;
}

void IProxyRoute::setCurrent(IProxyRoute* route)
{
    g_route = route;
}
