#pragma once
#include <QString>
#include <cstdint>

// The client's identity block as the user-data servers gave it.
struct UsBaseInfo {
    QString sn;
    QString sn2;
    QString dn;
    QString extParam;
    QString cpParam;
    int32_t stFlag = 0;
    QString urlCmdMethod;
    QString urlCmdParam1;
    QString urlCmdUploadUrl;
    int32_t flInternal = 0;
    bool flCloseFlag = false;
    bool statsSwitch = true;
};
