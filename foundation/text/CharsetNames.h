#pragma once
#include <QByteArray>

// Resolves a charset name the way the page engine does ("gb2312" and "gbk"
// to GBK, "iso-8859-1" to windows-1252, "utf8" to UTF-8, ...). Names outside
// the table are handed to the converter library as they are. Answers an
// empty name for an empty input.
QByteArray resolveCharsetName(const QByteArray& name);
