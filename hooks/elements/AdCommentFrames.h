#pragma once

class QWebFrame;

// The advertisement comments of a document become frames without the page's
// scripts (scripts off): the comments are read and the frames inserted
// through the element's own script context, which the engine runs even then.
// A frame carries kFrameMark, so a comment is converted once and the frames a
// document holds are its count. Engine thread only.
namespace AdCommentFrames {

inline constexpr const char* kFrameMark = "vq-ad-frame";
// Over the frame and its child frames; answers the frames inserted.
int convert(QWebFrame& frame);

} // namespace AdCommentFrames
