#pragma once
#include <cstdint>

// Process-wide constants shared by several subsystems, as plain data that any
// folder can include. The file headers and markers are file formats: their
// spelling ("Hisotry" included) must never change.
namespace tables {

// History file records.
inline constexpr const char* kHistoryBegin = "[HistoryBegin]";
inline constexpr const char* kHistoryEnd = "[HistoryEnd]";
inline constexpr const char* kHistoryNameKey = "name=";
inline constexpr const char* kHistoryUrlKey = "url=";
inline constexpr const char* kHistoryTimeKey = "time=";
inline constexpr const char* kHistoryCountKey = "count=";
inline constexpr const char* kHistoryFileHeader = "[Hisotry ver=1.0]\r\n";

// Line ends of the data files.
inline constexpr const char* kCrLf = "\r\n";
inline constexpr const char* kLineFeed = "\n";

// Bookmark file and import keys.
inline constexpr const char* kBookmarkFileHeader = "[Bookmark ver=1.0]\r\n";
inline constexpr const char* kImportSelfBrowserKey = "importselfbrowser=1";
inline constexpr const char* kImportMarloBookmarkKey = "importmarlobookmark=1";
inline constexpr const char* kNotProvider = "NotProvider";
inline constexpr const char* kHttpPrefix = "http://";
inline constexpr const char* kHttpsPrefix = "https://";

// Engine window defaults.
inline constexpr const char* kBlankPageAddress = "about:blank";
inline constexpr const char* kDefaultUserAgent = "Mozilla/5.0 Vq AppleWebkit(like Gecko) Safari/530";

// Page-business parameter codes, in their order on the wire.
inline constexpr const char* kPageParameterCodes = "sn,dn,fr,pf,bi,ve,ss,cp,li,gi,mi,os,la,bt,bm,pr,pv";
inline constexpr int kPageParameterCodeCount = 17;

// The app-center address is this prefix, the app-center server (a setting)
// and this path, until server data replaces it.
inline constexpr const char* kAppCenterAddressPrefix = "ext:app_is_id:";
inline constexpr const char* kAppCenterPath = "/appstore/AppCenter/index";

// Free-copy callout: design size and its four points (x, y pairs); x scales
// by the menu width over the design width, y by the menu height over the
// design height.
inline constexpr int kFreeCopyCalloutWidth = 167;
inline constexpr int kFreeCopyCalloutHeight = 91;
inline constexpr float kFreeCopyCalloutPoints[8] = {20.0f, 7.0f, 128.0f, 80.0f, -10.0f, 7.0f, 188.0f, 40.0f};

// Capacity that marks a Pickle as a read-only view.
inline constexpr int64_t kPickleReadOnlyCapacity = -1;

// Size of the user-data service's zeroed record.
inline constexpr int kUserDataRecordSize = 20;

} // namespace tables
