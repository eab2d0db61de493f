#pragma once
#include "services/proto/ClientMessages.h"

// The safety question about a downloaded file, packed with kind code 142
// (MessagePacker::packSafeMessage). Nothing in the browser sends one yet.
#define DOWNLOADEDSAFEREQUEST_FIELDS(F) \
    F(1, pack_info, Message, PackInfo, Required) \
    F(2, caller, Bytes, PBBytes, Required) \
    F(3, request_id, Bytes, PBBytes, Optional) \
    F(4, request_type, Int32, int32_t, Required) \
    F(5, language, Int32, int32_t, Optional) \
    F(6, resource_type, Bytes, PBBytes, Optional) \
    F(7, resource_name, Bytes, PBBytes, Optional) \
    F(8, resource_url, Bytes, PBBytes, Required) \
    F(9, resource_md5, Bytes, PBBytes, Required) \
    F(10, extra_info, Bytes, PBBytes, Optional)
BRISENDA_MESSAGE(DownloadedSafeRequest, DOWNLOADEDSAFEREQUEST_FIELDS)

constexpr uint8_t downloadedSafeRequestKind = 142;
