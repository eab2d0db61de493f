#pragma once
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Image.h"

#include <QString>

// What every panel screen shares: its popover size, its texts by key and its
// pictures by theme name.
namespace panels {

inline const ui::Size kPopoverSize { 320, 480 };

inline QString text(const char* key) { return LanguageImpl::localizedString(QString::fromLatin1(key)); }
inline platform::RefPtr<ui::Image> image(const char* name) { return ui::Image::imageNamed(QString::fromLatin1(name)); }

// The picture of an item without an icon of its own.
inline constexpr const char* kDefaultIcon = "tabbar/top_tab_favicon_home.png";

} // namespace panels
