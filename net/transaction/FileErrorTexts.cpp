/*
 * Holds each message once as GBK bytes, from which both the error page and the decoded description
 * are made, so the two cannot drift apart. The literals are hex escapes, which keeps their bytes
 * independent of the source file's encoding.
 */
#include "net/transaction/FileErrorTexts.h"
#include "foundation/text/TextConversion.h"

namespace FileErrorTexts {

namespace {
// 加载文件错误: the heading of every file error page.
const char kHeading[] = "\xbc\xd3\xd4\xd8\xce\xc4\xbc\xfe\xb4\xed\xce\xf3";
}

QByteArray gbk(Message message)
{
    switch (message) {
    case Message::NotFound: // 文件不存在
        return QByteArray("\xce\xc4\xbc\xfe\xb2\xbb\xb4\xe6\xd4\xda");
    case Message::OpenFailed: // 打开文件失败
        return QByteArray("\xb4\xf2\xbf\xaa\xce\xc4\xbc\xfe\xca\xa7\xb0\xdc");
    case Message::NoMemory: // 分配内存空间失败
        return QByteArray("\xb7\xd6\xc5\xe4\xc4\xda\xb4\xe6\xbf\xd5\xbc\xe4\xca\xa7\xb0\xdc");
    case Message::ReadFailed: // 读取文件数据失败
        return QByteArray("\xb6\xc1\xc8\xa1\xce\xc4\xbc\xfe\xca\xfd\xbe\xdd\xca\xa7\xb0\xdc");
    // No bytes for None: text() then returns a null string and page() shows the heading alone.
    case Message::None:
        break;
    }
    return QByteArray();
}

QString text(Message message)
{
    const QByteArray bytes = gbk(message);
    if (bytes.isEmpty())
        return QString();
    bool error = false;
    return decodeGBK(bytes.constData(), bytes.size(), error);
}

QByteArray page(Message message)
{
    // The markup is ASCII, which GBK encodes identically, so the parts join without conversion.
    return QByteArray("<html><body>") + kHeading + "<br>" + gbk(message) + "</body></html>";
}

} // namespace FileErrorTexts
