/*
 * Carries the client's package and device details with extra key-value pairs one way, and a result
 * code with texts and addresses the other way.
 */
#pragma once
#include "services/proto/ClientMessages.h"

// The upgrade check's request and reply.

#define UPGPARAM_FIELDS(F) \
    F(1, pack_info, Message, PackInfo, Required) \
    F(2, mobile_info, Message, MobleInfo, Required) \
    F(3, upd_type, Int32, int32_t, Required, 1) \
    F(4, target_prod, Int32, int32_t, Required) \
    F(5, key_val, Message, RepeatedPtrField<KeyValue>, Repeated) \
    F(6, target_product, String, PBBytes, Required)
// The sixth argument is the member's initial value: upd_type starts at 1, whereas target_prod,
// which has none, starts at 0.
BRISENDA_MESSAGE(UpgParam, UPGPARAM_FIELDS)

#define UPGRET_FIELDS(F) \
    F(1, upd_rst, Int32, int32_t, Required, -1) \
    F(2, upd_msg, String, PBBytes, Required) \
    F(3, url_type, Int32, int32_t, Required) \
    F(4, url1, String, PBBytes, Required) \
    F(5, url2, String, PBBytes, Required) \
    F(6, plus, String, PBBytes, Optional) \
    F(7, content, String, PBBytes, Optional) \
    F(8, version, String, PBBytes, Optional) \
    F(9, description, String, PBBytes, Optional)
BRISENDA_MESSAGE(UpgRet, UPGRET_FIELDS)
