#pragma once

class QWebFrame;

// Elements that count as click-focusable (port/util/ClickFocus) get a
// tabindex, so that a tap focuses them and the focus ring shows; elements
// focusable by themselves or with the page's own tabindex are left alone.
// The mark of our tabindex lets a later run take it back when the element
// no longer counts. Works with scripts off. Engine thread only.
namespace ClickTargetFocus {

inline constexpr const char* kOwnTabIndexMark = "vq-tabindex";
// Over the frame and its child frames.
void apply(QWebFrame& frame);

} // namespace ClickTargetFocus
