#pragma once
#include <QObject>
#include <QtWebKit/qwebkitplatformplugin.h>

// The engine's platform plug-in, linked in statically: it offers the
// select-list method, made by the factory the port registers.
class PlatformPluginVq : public QObject, public QWebKitPlatformPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.WebKit.PlatformPlugin/1.9")
    Q_INTERFACES(QWebKitPlatformPlugin)
public:
    bool supportsExtension(Extension extension) const override;
    QObject* createExtension(Extension extension) const override;
};
