#pragma once
#include <QString>

// The default user agent from the system version and the device model: the
// version with at most six significant digits and '.' turned into '_', the
// model only when it has at most 8 characters.
QString buildDefaultUserAgent(float osVersion, const QString& model);
// The same over this device's version and model.
QString buildDefaultUserAgent();

// The user agent of a UserAgentType: 1 the default, 2 a desktop, 3 a phone;
// any other type gives an empty string.
QString userAgentForType(int type, const QString& defaultUserAgent);

// Year, month, day and hour of a build date ("Nov 21 2011") and time
// ("15:08:33"): "2011112115". An unknown month gives no month digits.
QString buildStampString(const char* date, const char* time);
// The stamp of this build.
QString buildStampString();
