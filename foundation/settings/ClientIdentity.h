#pragma once
#include <QHash>
#include <QString>

// The client's identity strings that server messages and request parameters
// carry, and the host tables that go with them.
struct ClientIdentity {
    ClientIdentity();

    QString sn, sn2, dn, cpParam;
    QString imei, imsi;
    QString ua = QStringLiteral("iPhone4.x");
    QString reserved1;
    int screenWidth = 0;
    int screenHeight = 0;
    QString reserved2;
    QString li, gi, wi;
    QString fr = QStringLiteral("ipad");
    QString ver = QStringLiteral("1.0.0.102");
    QString bid = QStringLiteral("999");
    QString pfid = QStringLiteral("43");
    QString buildStamp;
    QString prd = QStringLiteral("Brisenda");
    QString lang = QStringLiteral("zh-cn");
    QString btype = QStringLiteral("VQ");
    QString bmode = QStringLiteral("WWW");
    QString pver = QStringLiteral("3.1");
    QString newserver;
    QString reserved3, reserved4, reserved5;
    QHash<QString, QString> dispatcherValues;
    // Own hosts and addresses to the parameter name their requests carry.
    QHash<QString, QString> ownHosts;
    QString favoritesSyncUrl;
    QString favoritesUploadUrl;
    // Hosts of the favourites commands to the command name.
    QHash<QString, QString> commandHosts;
    // Set by the compression-proxy reply.
    bool proxyReplyFlag = false;
    int proxyReplyValue = 0;
    QString proxyReplyText1, proxyReplyText2;

    // The parameter name for a host that is one of the own hosts or lies
    // beneath one on a dot boundary ("a.b.example" under "b.example", never
    // "xb.example"); empty otherwise.
    QString ownHostParameter(const QString& host) const;
};
