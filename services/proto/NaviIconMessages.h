/*
 * Declares a request that asks for icons of several addresses at once and a reply that holds a
 * list of icons. Size and format are given once for the whole request, while each returned icon
 * carries its own url.
 */
#pragma once
#include "services/proto/ClientMessages.h"

// The navigation icon service's request (envelope 0x61) and reply (0x62).

#define NAVIICONREQUEST_FIELDS(F) \
    F(1, pack_info, Message, PackInfo, Required) \
    F(2, mobile_info, Message, MobleInfo, Required) \
    F(3, img_width, Int32, int32_t, Required) \
    F(4, img_height, Int32, int32_t, Required) \
    F(5, format, Bytes, PBBytes, Required) \
    F(6, url, Bytes, RepeatedPtrField<PBBytes>, Repeated)
// url gets one PBBytes per add(), so addresses need no separator; img_width and img_height are 0
// until set.
BRISENDA_MESSAGE(NaviIconRequest, NAVIICONREQUEST_FIELDS)

#define NAVIICONDATA_FIELDS(F) \
    F(1, img_width, Int32, int32_t, Optional) \
    F(2, img_height, Int32, int32_t, Optional) \
    F(3, format, Bytes, PBBytes, Optional) \
    F(4, url, Bytes, PBBytes, Required) \
    F(5, img_data, Bytes, PBBytes, Required)
BRISENDA_MESSAGE(NaviIconData, NAVIICONDATA_FIELDS)

#define NAVIICONRESPONSE_FIELDS(F) F(1, icons, Message, RepeatedPtrField<NaviIconData>, Repeated)
BRISENDA_MESSAGE(NaviIconResponse, NAVIICONRESPONSE_FIELDS)
