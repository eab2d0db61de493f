/*
 * Each named text is a fixed key handed to lookup(), which reads the core context's parameter of
 * that name on every call. Nothing is cached here, so a caller gets whatever the context holds at
 * that moment.
 */
#include "engine/page/LocalizedStrings.h"

#include "foundation/thread/CoreThreadContext.h"

namespace LocalizedStrings {

QString lookup(const char* key)
{
    const QString value = CoreThreadContext::instance().parameter(QLatin1String(key));
    // Folds an empty but non-null value into a null string, so a blank entry and an absent one
    // look the same to a caller testing isNull().
    return value.isEmpty() ? QString() : value;
}

// Shares its key with submitButtonDefaultLabel(): changing that text changes both.
QString inputElementAltText() { return lookup("submit"); }
QString resetButtonDefaultLabel() { return lookup("reset"); }
QString submitButtonDefaultLabel() { return lookup("submit"); }
QString fileButtonChooseFileLabel() { return lookup("file_choose"); }
QString fileButtonNoFileSelectedLabel() { return lookup("file_no_selected"); }
QString pluginCancelText() { return lookup("plugin_cancel"); }
QString recommendWebsiteText() { return lookup("recommend_website"); }
QString smartReaderLoadingText() { return lookup("smartreader_loading"); }
QString smartReaderFailedText() { return lookup("smartreader_failed"); }
QString smartReaderCanceledText() { return lookup("smartreader_canceled"); }
QString smartReaderNoMoreTopText() { return lookup("smartreader_nomore_top"); }
QString smartReaderNoMoreBottomText() { return lookup("smartreader_nomore_bottom"); }
QString appItemInstallingText() { return lookup("appitem_installing"); }
QString appItemWaitingText() { return lookup("appitem_waiting"); }
QString appItemInstallFailedText() { return lookup("appitem_installfailed"); }
QString appItemAddAppText() { return lookup("appitem_addapp"); }

} // namespace LocalizedStrings
