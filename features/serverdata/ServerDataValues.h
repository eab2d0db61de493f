#pragma once
#include <QString>

// The process-wide values that server data sets: the app-center page's
// address (its host a deployment setting until the server names one) and
// the ad server's address prefix. Engine thread.
namespace ServerDataValues {

QString appCenterAddress();
void setAppCenterAddress(const QString& address);
QString adServerPrefix();
void setAdServerPrefix(const QString& prefix);

} // namespace ServerDataValues
