#pragma once
#include <QByteArray>

class AppCenterItemQueue;
class AppCenterModel;

// "AppCenterConfig": UTF-8, one value per line. Header: version (3 written;
// 2 and 3 read), deleted ids each followed by ";", the app and community
// message counts, five "-" lines (version 3). Then per app: id, kind,
// deletable, name, url, sumInfo, iconType, iconId, messageCount, and in
// version 3 requestUrl and five "-" lines.
namespace AppCenterConfigFile {

QByteArray write(const AppCenterItemQueue& queue);
// Reads into an empty queue; false when the header does not read. Records
// are read until one is incomplete; an app with a name and a url is ready,
// else waiting.
bool read(const QByteArray& bytes, AppCenterItemQueue& queue, AppCenterModel* owner);

// "AppsList": "yz=" the listed ids, "hz=" the added ids, each joined by ",".
QByteArray writeAppsList(const AppCenterItemQueue& queue);

} // namespace AppCenterConfigFile
