/*
 * Keeps the registered wait as a plain pointer, never deleted here.
 */
#include "net/transaction/IFirstLayoutWait.h"

namespace {
IFirstLayoutWait* g_wait = nullptr;
}

IFirstLayoutWait* IFirstLayoutWait::current()
{
    return g_wait;
}

void IFirstLayoutWait::setCurrent(IFirstLayoutWait* wait)
{
    g_wait = wait;
}
