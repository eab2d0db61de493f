#pragma once

// Character classes of the INI text.
namespace ini {

// ASCII white space, and from U+0080 up the characters whose bidirectional
// class is white space.
bool isWhiteSpace(unsigned short c);

inline bool isLineBreak(unsigned short c) { return c == '\r' || c == '\n'; }

} // namespace ini
