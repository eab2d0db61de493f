#include "browser/data/IAddressCompletion.h"
#include "browser/data/ServiceHooks.h"

namespace {
IAddressCompletion* g_completion = nullptr;
}

IAddressCompletion* IAddressCompletion::standard()
{
    return g_completion;
}

void IAddressCompletion::setStandard(IAddressCompletion* completion)
{
    g_completion = completion;
}

std::function<void()>& ServiceHooks::checkResUpdate()
{
    static std::function<void()> hook;
    return hook;
}
