#pragma once
#include <QString>

// The address of the navigation-icon service ("navi_icon_addr" of the
// server's client parameters), empty until the user data names one. Set on
// the main thread, read by the navigation page's icon requests on the engine
// thread.
QString naviIconServerAddress();
void setNaviIconServerAddress(const QString& address);
