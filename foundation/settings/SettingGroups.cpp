#include "foundation/settings/SettingGroups.h"

QString PageSettings::defaultNextPageWords()
{
    // Link texts meaning "next page", separated and framed by '#'.
    return QString::fromUtf8(
        "#下页#[下页]#下一页#[下一页]#下一页>#下页|#>>下页#>>下页|#下一张#[下一张]#[->下#>下#[>下#[->>下#>>下#"
        "[>>下#下章#[下章]#下一章#[下一章]#下节#[下节]#下一#下图#[下图]#");
}
