#pragma once
#include <QString>

// The texts the engine and the port's own features draw, each from the
// "LocalStr" section of the resource configuration as the core context holds
// it since start-up. A missing key gives a null string; users show nothing.
namespace LocalizedStrings {
QString inputElementAltText();
QString resetButtonDefaultLabel();
QString submitButtonDefaultLabel();
QString fileButtonChooseFileLabel();
QString fileButtonNoFileSelectedLabel();
QString pluginCancelText();
QString recommendWebsiteText();
QString smartReaderLoadingText();
QString smartReaderFailedText();
QString smartReaderCanceledText();
QString smartReaderNoMoreTopText();
QString smartReaderNoMoreBottomText();
QString appItemInstallingText();
QString appItemWaitingText();
QString appItemInstallFailedText();
QString appItemAddAppText();

// The value under a key, null when absent or empty.
QString lookup(const char* key);
} // namespace LocalizedStrings
