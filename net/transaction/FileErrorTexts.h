#pragma once
#include <QByteArray>
#include <QString>

// The built-in messages of file loads, kept as GBK bytes; the pages made of
// them declare "gb2312".
namespace FileErrorTexts {

enum class Message { None, NotFound, OpenFailed, NoMemory, ReadFailed };

QByteArray gbk(Message message);
// The same message as text, for the failure's description.
QString text(Message message);
// "<html><body>" heading "<br>" message "</body></html>", as GBK bytes.
QByteArray page(Message message);

} // namespace FileErrorTexts
