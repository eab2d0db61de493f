/*
 * Lists the wire fields of the client, device, location and key-value records and of the two
 * messages that nest them. A row gives field number, name, wire type, C++ storage and label, and
 * BRISENDA_MESSAGE makes a message class of the list. MarloParam gathers the client records into
 * one query; UsData answers with resource items, key-value pairs and a single UrlCmd. A nested
 * class is declared above the list that stores it, because the row names it as a C++ type.
 */
#pragma once
#include "services/proto/MessageDefinition.h"

// Client information that most requests embed, and the user-data query and reply.

#define PACKINFO_FIELDS(F) \
    F(1, sn, String, PBBytes, Required) \
    F(2, fr, String, PBBytes, Required) \
    F(3, ver, String, PBBytes, Required) \
    F(4, bid, String, PBBytes, Required) \
    F(5, pfid, String, PBBytes, Required) \
    F(6, bseq, String, PBBytes, Required) \
    F(7, ch, String, PBBytes, Required) \
    F(8, prd, String, PBBytes, Optional) \
    F(9, lang, String, PBBytes, Optional) \
    F(10, btype, String, PBBytes, Optional) \
    F(11, bmode, String, PBBytes, Optional) \
    F(12, pver, String, PBBytes, Optional)
// Storage must fit the type column, since the runtime casts a field's address by that type: String
// and Bytes to PBBytes, Int32 to int32_t, Message to Message, and a Repeated field to
// GenericRepeatedField first. The number goes on the wire: sn, field 1 with wire type 2, has the
// tag 1 << 3 | 2 = 10, so renumbering a row breaks exchange with a peer that knows the old number.
// A Required field missing from a reply is no error, and an empty sn is still written, as the
// bytes 10 and 0.
BRISENDA_MESSAGE(PackInfo, PACKINFO_FIELDS)

#define MOBLEINFO_FIELDS(F) \
    F(1, imei, String, PBBytes, Optional) \
    F(2, ua, String, PBBytes, Optional) \
    F(3, width, Int32, int32_t, Optional) \
    F(4, height, Int32, int32_t, Optional) \
    F(5, imsi, String, PBBytes, Optional) \
    F(6, sms_no, String, PBBytes, Optional) \
    F(7, rms_size, String, PBBytes, Optional)
BRISENDA_MESSAGE(MobleInfo, MOBLEINFO_FIELDS)

#define GPSINFO_FIELDS(F) \
    F(1, lat, Int32, int32_t, Required) \
    F(2, lon, Int32, int32_t, Required)
BRISENDA_MESSAGE(GpsInfo, GPSINFO_FIELDS)

#define LBSINFO_FIELDS(F) \
    F(1, mnc, String, PBBytes, Required) \
    F(2, mcc, String, PBBytes, Required) \
    F(3, lac, Int32, int32_t, Required) \
    F(4, cid1, Int32, int32_t, Optional) \
    F(5, cid2, Int32, int32_t, Optional) \
    F(6, cid3, Int32, int32_t, Optional)
BRISENDA_MESSAGE(LbsInfo, LBSINFO_FIELDS)

#define KEYVALUE_FIELDS(F) \
    F(1, key, String, PBBytes, Required) \
    F(2, value, String, PBBytes, Required)
BRISENDA_MESSAGE(KeyValue, KEYVALUE_FIELDS)

#define MARLOPARAM_FIELDS(F) \
    F(1, pack_info, Message, PackInfo, Optional) \
    F(2, mobile_info, Message, MobleInfo, Optional) \
    F(3, ext_param, String, PBBytes, Optional) \
    F(4, res_state, Message, RepeatedPtrField<KeyValue>, Repeated) \
    F(5, pop_flag, Int32, int32_t, Optional) \
    F(6, key_value, Message, RepeatedPtrField<KeyValue>, Repeated) \
    F(7, lbs_info, Message, LbsInfo, Optional) \
    F(8, gps_info, Message, GpsInfo, Optional) \
    F(9, zip_capable, Int32, int32_t, Optional, 1) \
    F(10, cp_param, String, PBBytes, Optional)
BRISENDA_MESSAGE(MarloParam, MARLOPARAM_FIELDS)

#define URLCMD_FIELDS(F) \
    F(1, method, String, PBBytes, Required) \
    F(2, para1, String, PBBytes, Optional) \
    F(3, upload_url, String, PBBytes, Optional)
BRISENDA_MESSAGE(UrlCmd, URLCMD_FIELDS)

#define USITEM_FIELDS(F) \
    F(1, res_code, String, PBBytes, Required) \
    F(2, sum_info, String, PBBytes, Required) \
    F(3, recycle, Int32, int32_t, Required) \
    F(4, save_flag, Int32, int32_t, Required) \
    F(5, zip_flag, Int32, int32_t, Required) \
    F(6, enc_flag, Int32, int32_t, Required) \
    F(7, msg_type, String, PBBytes, Optional) \
    F(8, res_data, Bytes, PBBytes, Optional)
BRISENDA_MESSAGE(UsItem, USITEM_FIELDS)

#define USDATA_FIELDS(F) \
    F(1, items, Message, RepeatedPtrField<UsItem>, Repeated) \
    F(2, us_url_next, String, PBBytes, Optional) \
    F(3, sn, String, PBBytes, Optional) \
    F(4, dn, String, PBBytes, Optional) \
    F(5, ext_param, String, PBBytes, Optional) \
    F(6, cp_param, String, PBBytes, Optional) \
    F(7, st_flag, Int32, int32_t, Optional) \
    F(8, url_cmd, Message, UrlCmd, Optional) \
    F(9, key_value, Message, RepeatedPtrField<KeyValue>, Repeated)
BRISENDA_MESSAGE(UsData, USDATA_FIELDS)
