/*
 * Defines a two-layer upload. SyncMsg holds sync_data as bytes, not as a nested message, so a
 * SyncData must be serialised before it is assigned there, and reading a SyncMsg yields those
 * bytes unparsed.
 */
#pragma once
#include "services/proto/ClientMessages.h"

// The statistics upload: SyncData (serialised bare) inside SyncMsg.

#define BROWSER_FIELDS(F) \
    F(1, req_url, String, PBBytes, Required) \
    F(2, req_num, Int32, int32_t, Required) \
    F(3, url_type, String, PBBytes, Optional) \
    F(4, url_ext, String, PBBytes, Optional)
// SyncData uses this class for br_f, br_as and br_a, so a field added here changes all three
// lists. req_num starts at 0.
BRISENDA_MESSAGE(Browser, BROWSER_FIELDS)

#define SYNCDATA_FIELDS(F) \
    F(1, pack_info, Message, PackInfo, Required) \
    F(2, mobile_info, Message, MobleInfo, Required) \
    F(3, lbs_info, Message, LbsInfo, Optional) \
    F(4, cp_param, String, PBBytes, Optional) \
    F(5, br_f, Message, RepeatedPtrField<Browser>, Repeated) \
    F(6, br_as, Message, RepeatedPtrField<Browser>, Repeated) \
    F(7, br_a, Message, RepeatedPtrField<Browser>, Repeated) \
    F(8, ext_attr, Message, RepeatedPtrField<KeyValue>, Repeated)
BRISENDA_MESSAGE(SyncData, SYNCDATA_FIELDS)

#define SYNCMSG_FIELDS(F) \
    F(1, sn, String, PBBytes, Required) \
    F(2, sync_no, String, PBBytes, Required) \
    F(3, zip_flag, Int32, int32_t, Required) \
    F(4, enc_flag, Int32, int32_t, Required) \
    F(5, sync_data, Bytes, PBBytes, Required)
BRISENDA_MESSAGE(SyncMsg, SYNCMSG_FIELDS)
