#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

// The settings proper, one record per group of the settings file. Field names
// are the keys of the file. Defaults are the built-in ones.

enum SettingGroup {
    UiGroup = 0,
    PageGroup = 1,
    NetworkGroup = 2,
    UnusedGroup = 3,  // no settings; set only when all flags are set at once
    AdvanceGroup = 4,
    DownloadGroup = 5,
    RecordGroup = 6,
    GroupCount = 7,
};
// Groups that have listeners, and whose changes the timer saves.
constexpr int kListenerGroupCount = 6;

struct UiSettings {
    QStringList BuiltInTheme {QStringLiteral("classic"), QStringLiteral("night")};
    QStringList InstalledTheme;
    QString CurrentTheme = QStringLiteral("classic");
    bool FullScreen = false;
    bool PortraitFullScreen = false;
    bool LandscapeFullScreen = true;
    int ScreenSensorMode = 0;
    bool NeedShowHelp = false;
    bool PicViewSaveNote = true;
    int FullScreenMode = 0;
    int OperationMode = 1;
    bool ScrollAnimation = true;
};

struct PageSettings {
    int LayoutStyle = 1;
    int BackgroundColor = 0;
    int LabelLineSpace = 0;
    int ImageQuality = 1;
    int LinkUnderline = 0;
    int MyNaviItemCounts = 10;
    int PageEncoding = 0;
    int FormSave = 0;
    int LinkOpenPolicy = 1;
    int StartupOpenPage = 1;
    bool WinAnimer = true;
    int CursorSpeed = 12;
    bool EnableImageFocused = false;
    bool AutoLoadImage = true;
    bool EnableAuthorAndUserStyle = true;
    int DefaultFontSize = 14;
    int MinimumFontSize = 12;
    int DefaultEncoding = 1;
    int PopupWindowPolicy = 1;
    float ZoomMultiplier = 1.0f;
    float DefaultZoomMultiplier = 1.0f;
    bool FontSmooth = false;
    bool EnableImageAnimation = true;
    bool EnableSmartReader = false;
    bool TouchScrollMode = false;
    int BackLightTimeOut = 50;
    // Kept outside the settings files.
    QString nextPageWords = defaultNextPageWords();
    int pageValue = 0;  // setting id 82

    static QString defaultNextPageWords();
};

struct NetworkSettings {
    QString AccessPoint = QStringLiteral("Default");
    QString AccessPointLastUsed;
    int CD_Recycle = 86400;
    int UserAgentType = 1;
    QString VqproxyAddr = QStringLiteral("proxy1.brisenda.net:8080");
    QString ZaviZideruZivi = QStringLiteral("proxy2.brisenda.net:8080");
    // Set by the server services; not stored in the settings files.
    QString assignedServerAddress;
    bool proxyEnabled = true;
    bool addressesAssigned = false;  // the file reader then leaves both proxy addresses alone
    bool serverRequestsEnabled = true;
    QString acceptMark;
    bool compressedTransfer = true;
    bool timingStatistics = false;
    int statisticsUploadOrder = 2;
    // Set from the dispatcher's reply; not stored in the settings files.
    bool useFoxyServer = false;
    QString uploadServerUrl;
};

struct AdvanceSettings {
    int PrereadOptions = 1;
    int DiskCacheMode = 1;
    int VQProxyMode = 1;
    // Set once the mode comes from setValue (the settings screen), not files:
    // the built-in mode alone never sends loads to the built-in proxy.
    bool proxyModeChosen = false;
    bool WifiOptimize = true;
    bool UsePageCache = true;
    bool EnablePlugin = false;
    bool EnableJavaScript = true;
    int CachePageNumber = 3;
};

struct DownloadSettings {
    QString SavePath;
    int SegmentSize = 102400;
    int ConcurrentTaskNum = 3;
    int ThreadNumPerTask = 1;
    int MaxRetryTimes = 3;
    int MaxRecordNum = 999;
    int TaskRetryInterval = 5;
    int RunTaskAlgorithm = 1;
    int TaskCreationNotice = 0;
    int TaskCompletionNotice = 0;
    int ConnectionTimeout = 30;  // seconds a download connection may stay silent
    int downloadValue = 0;  // setting id 83; not stored
};

struct RecordSettings {
    QString LastUsedThemeName = QStringLiteral("classic");
    int PageIconXOffsetV = 0;
    int PageIconXOffsetH = 0;
    int PageIconYOffsetV = 0;
    int PageIconYOffsetH = 0;
    QString LastDownloadSavePath;
    QString LastPageSavePath;
    QString LastPictureSavePath;
    QString LastFileBrowsePath;
    bool IsClearAddressBar = true;
    bool IsClearVisitHistory = true;
    bool IsClearSearchHistory = true;
    bool IsClearCache = true;
    bool IsClearFlashCache = true;
    bool IsClearCookie = false;
    bool IsClearUsData = false;
    bool IsClearTraffic = false;
    bool IsClearFormData = false;
    bool IsDeleteFileWithTask = false;
    bool HasIncompletedUpgradeTask = false;
    bool IsReadMode = false;
    bool HasPromptPageUpDown = false;
    bool IsShowSmartReaderTip = true;
    bool IsShowSmartSafeUrlTip = true;
    bool IsShowZoomTip = true;
    bool IsShowWifiTip = true;
    bool IsNoFootmark = false;
    int MynaviUsageTipsDisplayedCount = 0;
    int MynaviItemCount = 8;
    bool RecordMostVisit = true;
    int InitWindowStringIndex = 1;
    int InitWindowStringCount = 4;
};

// Every group, as the settings file holds them.
struct SettingValues {
    UiSettings ui;
    PageSettings page;
    NetworkSettings network;
    AdvanceSettings advance;
    DownloadSettings download;
    RecordSettings record;
};
