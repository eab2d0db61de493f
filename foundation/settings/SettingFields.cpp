/*
 * Describes the settings fields as data, so that code can reach a member by walking a list or by
 * numeric id without naming it. Each row joins a name, a group, an id, a text form and a lambda
 * that takes a SettingValues and returns the address of one member. The id lookup goes through a
 * hash built from the same rows on first use, and its entries point into them. No setting's value
 * is held here: the lambda works on whichever SettingValues the caller passes, and the address it
 * returns lives only as long as that object. A row's group leads on to its section name.
 */
#include "foundation/settings/SettingFields.h"

#include <QHash>

// Returns the same table on each call; the language guarantees a single construction even when
// threads race for the first one. The rows run group by group (UI, Page, Network, Advance,
// Download, Record), so a walk meets the fields of one section together. In each row the text
// equals the member's name and the group matches the sub-structure the lambda reaches into:
// "SegmentSize" with DownloadGroup yields the address of v.download.SegmentSize. A new row must
// keep these in step by hand, since the compiler checks neither, and a copied row with its old
// lambda would make two names share one member.
const std::vector<SettingField>& settingFields()
{
    // clang-format off
    static const std::vector<SettingField> fields = {
        {"BuiltInTheme", UiGroup, 0, SettingForm::List, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.BuiltInTheme; }},
        {"InstalledTheme", UiGroup, 0, SettingForm::List, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.InstalledTheme; }},
        {"CurrentTheme", UiGroup, 2, SettingForm::Plain, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.CurrentTheme; }},
        {"FullScreen", UiGroup, 25, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.FullScreen; }},
        {"PortraitFullScreen", UiGroup, 0, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.PortraitFullScreen; }},
        {"LandscapeFullScreen", UiGroup, 0, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.LandscapeFullScreen; }},
        {"ScreenSensorMode", UiGroup, 0, SettingForm::HexInt, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.ScreenSensorMode; }},
        {"NeedShowHelp", UiGroup, 29, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.NeedShowHelp; }},
        {"PicViewSaveNote", UiGroup, 30, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.PicViewSaveNote; }},
        {"FullScreenMode", UiGroup, 26, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.FullScreenMode; }},
        {"OperationMode", UiGroup, 28, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.OperationMode; }},
        {"ScrollAnimation", UiGroup, 31, SettingForm::IntBool, [](SettingValues& v) -> SettingFieldPtr { return &v.ui.ScrollAnimation; }},
        {"LayoutStyle", PageGroup, 1, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.LayoutStyle; }},
        {"BackgroundColor", PageGroup, 3, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.BackgroundColor; }},
        {"LabelLineSpace", PageGroup, 5, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.LabelLineSpace; }},
        {"ImageQuality", PageGroup, 8, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.ImageQuality; }},
        {"LinkUnderline", PageGroup, 4, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.LinkUnderline; }},
        {"MyNaviItemCounts", PageGroup, 22, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.MyNaviItemCounts; }},
        {"PageEncoding", PageGroup, 6, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.PageEncoding; }},
        {"FormSave", PageGroup, 7, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.FormSave; }},
        {"LinkOpenPolicy", PageGroup, 13, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.LinkOpenPolicy; }},
        {"StartupOpenPage", PageGroup, 23, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.StartupOpenPage; }},
        {"WinAnimer", PageGroup, 14, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.page.WinAnimer; }},
        {"CursorSpeed", PageGroup, 12, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.CursorSpeed; }},
        {"EnableImageFocused", PageGroup, 10, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.page.EnableImageFocused; }},
        {"AutoLoadImage", PageGroup, 0, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.page.AutoLoadImage; }},
        {"EnableAuthorAndUserStyle", PageGroup, 0, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.page.EnableAuthorAndUserStyle; }},
        {"DefaultFontSize", PageGroup, 11, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.DefaultFontSize; }},
        {"MinimumFontSize", PageGroup, 0, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.MinimumFontSize; }},
        {"DefaultEncoding", PageGroup, 0, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.DefaultEncoding; }},
        {"PopupWindowPolicy", PageGroup, 15, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.PopupWindowPolicy; }},
        {"ZoomMultiplier", PageGroup, 16, SettingForm::Zoom, [](SettingValues& v) -> SettingFieldPtr { return &v.page.ZoomMultiplier; }},
        {"DefaultZoomMultiplier", PageGroup, 17, SettingForm::Zoom, [](SettingValues& v) -> SettingFieldPtr { return &v.page.DefaultZoomMultiplier; }},
        {"FontSmooth", PageGroup, 18, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.page.FontSmooth; }},
        {"EnableImageAnimation", PageGroup, 19, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.page.EnableImageAnimation; }},
        {"EnableSmartReader", PageGroup, 20, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.page.EnableSmartReader; }},
        {"TouchScrollMode", PageGroup, 9, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.page.TouchScrollMode; }},
        {"BackLightTimeOut", PageGroup, 21, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.page.BackLightTimeOut; }},
        {"AccessPoint", NetworkGroup, 34, SettingForm::Quoted, [](SettingValues& v) -> SettingFieldPtr { return &v.network.AccessPoint; }},
        {"AccessPointLastUsed", NetworkGroup, 35, SettingForm::Quoted, [](SettingValues& v) -> SettingFieldPtr { return &v.network.AccessPointLastUsed; }},
        {"CD_Recycle", NetworkGroup, 0, SettingForm::HexInt, [](SettingValues& v) -> SettingFieldPtr { return &v.network.CD_Recycle; }},
        {"UserAgentType", NetworkGroup, 36, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.network.UserAgentType; }},
        {"VqproxyAddr", NetworkGroup, 0, SettingForm::Quoted, [](SettingValues& v) -> SettingFieldPtr { return &v.network.VqproxyAddr; }},
        {"ZaviZideruZivi", NetworkGroup, 0, SettingForm::Quoted, [](SettingValues& v) -> SettingFieldPtr { return &v.network.ZaviZideruZivi; }},
        {"PrereadOptions", AdvanceGroup, 46, SettingForm::HexInt, [](SettingValues& v) -> SettingFieldPtr { return &v.advance.PrereadOptions; }},
        {"DiskCacheMode", AdvanceGroup, 47, SettingForm::HexInt, [](SettingValues& v) -> SettingFieldPtr { return &v.advance.DiskCacheMode; }},
        {"VQProxyMode", AdvanceGroup, 44, SettingForm::HexInt, [](SettingValues& v) -> SettingFieldPtr { return &v.advance.VQProxyMode; }},
        {"WifiOptimize", AdvanceGroup, 45, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.advance.WifiOptimize; }},
        {"UsePageCache", AdvanceGroup, 0, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.advance.UsePageCache; }},
        {"EnablePlugin", AdvanceGroup, 49, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.advance.EnablePlugin; }},
        {"EnableJavaScript", AdvanceGroup, 48, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.advance.EnableJavaScript; }},
        {"CachePageNumber", AdvanceGroup, 50, SettingForm::HexInt, [](SettingValues& v) -> SettingFieldPtr { return &v.advance.CachePageNumber; }},
        {"SavePath", DownloadGroup, 37, SettingForm::Quoted, [](SettingValues& v) -> SettingFieldPtr { return &v.download.SavePath; }},
        {"SegmentSize", DownloadGroup, 38, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.download.SegmentSize; }},
        {"ConcurrentTaskNum", DownloadGroup, 39, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.download.ConcurrentTaskNum; }},
        {"ThreadNumPerTask", DownloadGroup, 0, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.download.ThreadNumPerTask; }},
        {"MaxRetryTimes", DownloadGroup, 40, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.download.MaxRetryTimes; }},
        {"MaxRecordNum", DownloadGroup, 0, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.download.MaxRecordNum; }},
        {"TaskRetryInterval", DownloadGroup, 41, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.download.TaskRetryInterval; }},
        {"RunTaskAlgorithm", DownloadGroup, 0, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.download.RunTaskAlgorithm; }},
        {"TaskCreationNotice", DownloadGroup, 42, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.download.TaskCreationNotice; }},
        {"TaskCompletionNotice", DownloadGroup, 43, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.download.TaskCompletionNotice; }},
        {"ConnectionTimeout", DownloadGroup, 0, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.download.ConnectionTimeout; }},
        {"LastUsedThemeName", RecordGroup, 51, SettingForm::Plain, [](SettingValues& v) -> SettingFieldPtr { return &v.record.LastUsedThemeName; }},
        {"PageIconXOffsetV", RecordGroup, 72, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.record.PageIconXOffsetV; }},
        {"PageIconXOffsetH", RecordGroup, 73, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.record.PageIconXOffsetH; }},
        {"PageIconYOffsetV", RecordGroup, 74, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.record.PageIconYOffsetV; }},
        {"PageIconYOffsetH", RecordGroup, 75, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.record.PageIconYOffsetH; }},
        {"LastDownloadSavePath", RecordGroup, 52, SettingForm::Quoted, [](SettingValues& v) -> SettingFieldPtr { return &v.record.LastDownloadSavePath; }},
        {"LastPageSavePath", RecordGroup, 53, SettingForm::Quoted, [](SettingValues& v) -> SettingFieldPtr { return &v.record.LastPageSavePath; }},
        {"LastPictureSavePath", RecordGroup, 54, SettingForm::Quoted, [](SettingValues& v) -> SettingFieldPtr { return &v.record.LastPictureSavePath; }},
        {"LastFileBrowsePath", RecordGroup, 55, SettingForm::Quoted, [](SettingValues& v) -> SettingFieldPtr { return &v.record.LastFileBrowsePath; }},
        {"IsClearAddressBar", RecordGroup, 56, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsClearAddressBar; }},
        {"IsClearVisitHistory", RecordGroup, 57, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsClearVisitHistory; }},
        {"IsClearSearchHistory", RecordGroup, 58, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsClearSearchHistory; }},
        {"IsClearCache", RecordGroup, 59, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsClearCache; }},
        {"IsClearFlashCache", RecordGroup, 60, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsClearFlashCache; }},
        {"IsClearCookie", RecordGroup, 61, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsClearCookie; }},
        {"IsClearUsData", RecordGroup, 62, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsClearUsData; }},
        {"IsClearTraffic", RecordGroup, 64, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsClearTraffic; }},
        {"IsClearFormData", RecordGroup, 63, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsClearFormData; }},
        {"IsDeleteFileWithTask", RecordGroup, 65, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsDeleteFileWithTask; }},
        {"HasIncompletedUpgradeTask", RecordGroup, 66, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.HasIncompletedUpgradeTask; }},
        {"IsReadMode", RecordGroup, 67, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsReadMode; }},
        {"HasPromptPageUpDown", RecordGroup, 81, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.HasPromptPageUpDown; }},
        {"IsShowSmartReaderTip", RecordGroup, 68, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsShowSmartReaderTip; }},
        {"IsShowSmartSafeUrlTip", RecordGroup, 69, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsShowSmartSafeUrlTip; }},
        {"IsShowZoomTip", RecordGroup, 70, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsShowZoomTip; }},
        {"IsShowWifiTip", RecordGroup, 71, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsShowWifiTip; }},
        {"IsNoFootmark", RecordGroup, 85, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.IsNoFootmark; }},
        {"MynaviUsageTipsDisplayedCount", RecordGroup, 76, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.record.MynaviUsageTipsDisplayedCount; }},
        {"MynaviItemCount", RecordGroup, 77, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.record.MynaviItemCount; }},
        {"RecordMostVisit", RecordGroup, 78, SettingForm::Bool, [](SettingValues& v) -> SettingFieldPtr { return &v.record.RecordMostVisit; }},
        {"InitWindowStringIndex", RecordGroup, 79, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.record.InitWindowStringIndex; }},
        {"InitWindowStringCount", RecordGroup, 80, SettingForm::Int, [](SettingValues& v) -> SettingFieldPtr { return &v.record.InitWindowStringCount; }},
    };
    // clang-format on
    return fields;
}

// Answers null for an id that has no row, so test the result before using it. That covers zero,
// negative numbers, the gaps in the numbering (24, 27, 32, 33 and 82 to 84) and everything above
// 85. For example, 38 leads to the "SegmentSize" row with the form Int and the group
// DownloadGroup; applying that row's lambda to a SettingValues then reaches the number itself. The
// pointer refers to the shared table and is not the caller's to delete.
const SettingField* settingFieldForId(int id)
{
    // The lambda is called on the spot as the initializer of a const static, so the hash is
    // complete before any caller can look into it, and it is filled once even if two threads ask
    // first. Later calls cost one hash lookup instead of a walk over the rows. Nothing changes the
    // hash afterwards, so concurrent lookups need no lock.
    static const QHash<int, const SettingField*> byId = [] {
        QHash<int, const SettingField*> table;
        // The row must be bound by reference, because the hash stores its address and the address
        // of a loop copy would dangle after the turn. The addresses hold because the vector is
        // const and never reallocates. Calling settingFields() from here also finishes the vector
        // before the hash, and since statics are destroyed in reverse order, the hash goes first
        // at exit.
        for (const SettingField& field : settingFields()) {
            // Zero marks a field without a setting id, such as "MinimumFontSize", which is found
            // only by walking the table. Without this test all those rows would be inserted under
            // key 0, each replacing the one before, and a lookup of 0 would answer
            // "ConnectionTimeout", the last of them, instead of null. Positive ids have to stay
            // unique for the same reason: a repeated id raises no error, but leaves the earlier
            // row out of reach by id.
            if (field.id > 0)
                table.insert(field.id, &field);
        }
        return table;
    }();
    // value() does not add a missing key, so asking for unknown ids never grows the table. The
    // explicit nullptr is the answer that callers test for.
    return byId.value(id, nullptr);
}

// Takes the group from a field's row to the section's name: id 47 finds "DiskCacheMode", whose
// group AdvanceGroup gives "Advance". The spelling matters to whatever matches on it; there is no
// "d" at the end of that one. The results are string literals, so they stay valid for the whole
// run and must not be freed.
const char* sectionName(SettingGroup group)
{
    // Naming each enumerator keeps the result independent of their numeric values, so reordering
    // the enumeration cannot shift the names as it would with an array indexed by group. A new
    // group needs its own case here: because of the default, the compiler will not point out that
    // one is missing, and its fields would get an empty section name.
    switch (group) {
    case UiGroup:
        return "UI";
    case PageGroup:
        return "Page";
    case NetworkGroup:
        return "Network";
    case AdvanceGroup:
        return "Advance";
    case DownloadGroup:
        return "Download";
    case RecordGroup:
        return "Record";
    // Any other value, for instance a number outside the six groups cast to the type, gets an
    // empty string and not null, so the result can go straight into a string comparison or a
    // QString. A caller that must tell this case apart checks for the empty text.
    default:
        return "";
    }
}
