#pragma once
#include "net/ext/IExtRequestHost.h"

// The shell's side of "ext:" requests that no local page serves: the frame's
// engine window asks its tab (window command 41); the tab's answer comes back
// as engine command 65. Registered on the ext queue at start-up. Engine thread.
class ExtRequestHostVq : public IExtRequestHost {
public:
    static ExtRequestHostVq& instance();
    QString frameAddress(QObject* frame) override;
    bool requestExtContent(QObject* frame, int kind, const QString& frameAddress, const QString& address, int id) override;
};
