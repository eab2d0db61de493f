#pragma once

class QWebElement;

// An element with a click or mousedown handler counts as focusable unless the
// page opts out with vq-nofocusable="true" (exactly). Handlers are the page's
// on… attributes and the listeners the injected script marks with the
// attribute named by kClickListenerMark.
inline constexpr const char* kClickListenerMark = "vq-click";
bool isClickFocusable(const QWebElement& element);
bool hasClickListener(const QWebElement& element);
