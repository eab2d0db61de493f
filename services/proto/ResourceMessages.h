/*
 * Declares plain data classes for pages, links, commands, app lists, counts, ads and parameters,
 * each generated from one field list. They nest by ownership: a NewDownloadAd holds NewAdItems,
 * each with its own KeyValues and one Xhtml2, which in turn holds PageImgs. A class held by value
 * must be declared above its holder, as Xhtml2 is above NewAdItem. LinkItem serves both SideBar
 * and SearchSite, so a change to its fields alters both. UnMessage keeps its body as raw bytes
 * beside an integer type, so parsing an UnMessages list leaves each body undecoded.
 */
#pragma once
#include "services/proto/ClientMessages.h"

// Server resources (created by type id) and the app-center messages.

#define PAGEIMG_FIELDS(F) \
    F(1, iname, String, PBBytes, Required) \
    F(2, idata, Bytes, PBBytes, Required) \
    F(3, width, Int32, int32_t, Optional) \
    F(4, height, Int32, int32_t, Optional)
// The list expands here into members and declarations only. F(3, width, Int32, int32_t, Optional)
// becomes a member that starts at 0, and in the source file's table macro it becomes a table entry
// and "case 3" of fieldPtr. Each class therefore needs one table expansion, or its constructor and
// fieldPtr stay undefined at link time. The storage check also runs there, and a number used twice
// in a list fails as a duplicate case. Required and Optional produce the same member with no
// presence flag, so a width of 0 looks the same as one never set.
BRISENDA_MESSAGE(PageImg, PAGEIMG_FIELDS)

#define XHTML2_FIELDS(F) \
    F(1, ptext, String, PBBytes, Required) \
    F(2, pimgs, Message, RepeatedPtrField<PageImg>, Repeated) \
    F(3, ptitle, String, PBBytes, Optional)
BRISENDA_MESSAGE(Xhtml2, XHTML2_FIELDS)

#define LINKITEM_FIELDS(F) \
    F(1, lkname, String, PBBytes, Required) \
    F(2, lkurl, String, PBBytes, Required) \
    F(3, lkdata, Bytes, PBBytes, Required)
BRISENDA_MESSAGE(LinkItem, LINKITEM_FIELDS)

#define SIDEBAR_FIELDS(F) F(1, items, Message, RepeatedPtrField<LinkItem>, Repeated)
BRISENDA_MESSAGE(SideBar, SIDEBAR_FIELDS)

#define SEARCHSITE_FIELDS(F) F(1, items, Message, RepeatedPtrField<LinkItem>, Repeated)
BRISENDA_MESSAGE(SearchSite, SEARCHSITE_FIELDS)

#define NEWADITEM_FIELDS(F) \
    F(1, ad_attrs, Message, RepeatedPtrField<KeyValue>, Repeated) \
    F(2, page, Message, Xhtml2, Required)
BRISENDA_MESSAGE(NewAdItem, NEWADITEM_FIELDS)

#define NEWDOWNLOADAD_FIELDS(F) \
    F(1, ad_attrs, Message, RepeatedPtrField<KeyValue>, Repeated) \
    F(2, items, Message, RepeatedPtrField<NewAdItem>, Repeated)
BRISENDA_MESSAGE(NewDownloadAd, NEWDOWNLOADAD_FIELDS)

#define PARAMITEM_FIELDS(F) \
    F(1, ptype, String, PBBytes, Optional) \
    F(2, pname, String, PBBytes, Required) \
    F(3, pvalue, String, PBBytes, Required)
BRISENDA_MESSAGE(ParamItem, PARAMITEM_FIELDS)

#define VQPARAM_FIELDS(F) F(1, items, Message, RepeatedPtrField<ParamItem>, Repeated)
BRISENDA_MESSAGE(VqParam, VQPARAM_FIELDS)

#define USDEF_FIELDS(F) \
    F(1, us_name, String, PBBytes, Required) \
    F(2, us_url, String, PBBytes, Required) \
    F(3, recycle, Int32, int32_t, Optional) \
    F(4, init, Int32, int32_t, Optional) \
    F(5, req_list, String, PBBytes, Optional)
BRISENDA_MESSAGE(UsDef, USDEF_FIELDS)

#define RESLIST_FIELDS(F) F(1, items, Message, RepeatedPtrField<UsDef>, Repeated)
BRISENDA_MESSAGE(ResList, RESLIST_FIELDS)

#define CMDDEFITEM_FIELDS(F) \
    F(1, cmd_name, String, PBBytes, Required) \
    F(2, cmd_url, String, PBBytes, Required) \
    F(3, http_method, String, PBBytes, Required) \
    F(4, http_param, Bytes, PBBytes, Optional)
BRISENDA_MESSAGE(CmdDefItem, CMDDEFITEM_FIELDS)

#define CMDDEF_FIELDS(F) F(1, items, Message, RepeatedPtrField<CmdDefItem>, Repeated)
BRISENDA_MESSAGE(CmdDef, CMDDEF_FIELDS)

#define APPITEM_FIELDS(F) \
    F(1, app_id, Int32, int32_t, Required) \
    F(2, type, Int32, int32_t, Required) \
    F(3, delete_, Bool, bool, Required) \
    F(4, name, String, PBBytes, Required) \
    F(5, url, String, PBBytes, Required) \
    F(6, sum_info, String, PBBytes, Optional) \
    F(7, icon_type, Int32, int32_t, Required) \
    F(8, icon_id, Bytes, PBBytes, Optional) \
    F(9, icon, Bytes, PBBytes, Optional)
BRISENDA_MESSAGE(AppItem, APPITEM_FIELDS)

#define RESAPPSTORE_FIELDS(F) \
    F(1, status, Int32, int32_t, Required) \
    F(2, url, String, PBBytes, Optional) \
    F(3, items, Message, RepeatedPtrField<AppItem>, Repeated)
BRISENDA_MESSAGE(ResAppStore, RESAPPSTORE_FIELDS)

#define UNMESSAGE_FIELDS(F) \
    F(1, type, Int32, int32_t, Required) \
    F(2, body, Bytes, PBBytes, Required)
BRISENDA_MESSAGE(UnMessage, UNMESSAGE_FIELDS)

#define UNMESSAGES_FIELDS(F) F(1, msg, Message, RepeatedPtrField<UnMessage>, Repeated)
BRISENDA_MESSAGE(UnMessages, UNMESSAGES_FIELDS)

#define ASMSGCOUNT_FIELDS(F) \
    F(1, app_id, Int32, int32_t, Required) \
    F(2, count, Int32, int32_t, Required)
BRISENDA_MESSAGE(AsMsgCount, ASMSGCOUNT_FIELDS)

#define ASMSGCOUNTS_FIELDS(F) F(1, msg_count, Message, RepeatedPtrField<AsMsgCount>, Repeated)
BRISENDA_MESSAGE(AsMsgCounts, ASMSGCOUNTS_FIELDS)

#define XQMSG_FIELDS(F) F(1, msg_count, Int32, int32_t, Required)
BRISENDA_MESSAGE(XqMsg, XQMSG_FIELDS)

#define ADITEM_FIELDS(F) \
    F(1, ad_name, String, PBBytes, Required) \
    F(2, ad_url, String, PBBytes, Required) \
    F(3, file_name, String, PBBytes, Required) \
    F(4, ad_logo, Bytes, PBBytes, Required) \
    F(5, offtime, Int32, int32_t, Optional)
BRISENDA_MESSAGE(AdItem, ADITEM_FIELDS)

#define SL_FIELDS(F) F(1, items, Message, RepeatedPtrField<AdItem>, Repeated)
BRISENDA_MESSAGE(sl, SL_FIELDS)

#define PUBPARAMITEM_FIELDS(F) \
    F(1, code, String, PBBytes, Required) \
    F(2, val, String, PBBytes, Required) \
    F(3, doms, String, PBBytes, Optional)
BRISENDA_MESSAGE(PubParamItem, PUBPARAMITEM_FIELDS)

#define PUBPARAMDATA_FIELDS(F) F(1, items, Message, RepeatedPtrField<PubParamItem>, Repeated)
BRISENDA_MESSAGE(PubParamData, PUBPARAMDATA_FIELDS)

#define REQAPPSTORE_FIELDS(F) \
    F(1, app_id, String, PBBytes, Required) \
    F(2, pack_info, Message, PackInfo, Required) \
    F(3, mobile_info, Message, MobleInfo, Required)
BRISENDA_MESSAGE(ReqAppStore, REQAPPSTORE_FIELDS)

// The index of the first UsDef whose us_url equals url, or -1 (and false).
bool findUsDefByUrl(const ResList& list, const QString& url, int& index);
