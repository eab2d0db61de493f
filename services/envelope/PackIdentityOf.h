#pragma once
#include "foundation/settings/ClientIdentity.h"
#include "services/envelope/MessagePacker.h"

// The identity strings PackInfo carries, from the settings manager's client
// identity (its snapshot on the engine thread).
inline PackIdentity packIdentityOf(const ClientIdentity& identity)
{
    PackIdentity out;
    out.sn = identity.sn;
    out.browserType = identity.btype;
    out.browserMode = identity.bmode;
    return out;
}
