/*
 * Sends real HTTP requests to a local peer and checks that cookies from one response appear in the
 * next request. One path makes the peer set cookies, and "/echo" reports the request headers it
 * received. The tests thus cover the way from response header through the store to request header,
 * including the Secure rule over TLS and plain connections.
 */
#include "net/http/UrlConnection.h"
#include "tests/net/cookie/CookieTestSupport.h"
#include "tests/net/http/HttpTestSupport.h"
#include "tests/net/http/TestCertificates.h"
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QUrlQuery>

namespace {
using namespace cookietest;

std::string setCookiePath(const QStringList& cookies)
{
    // Each cookie is encoded before it becomes a query value, so that its semicolons, equals signs
    // and spaces arrive as part of one parameter.
    QUrlQuery query;
    for (const QString& c : cookies)
        query.addQueryItem(QStringLiteral("c"), QString::fromLatin1(QUrl::toPercentEncoding(c)));
    return "/setcookie?" + query.query(QUrl::FullyEncoded).toStdString();
}

QStringList cookieSent(const testsupport::PeerProcess& peer)
{
    httptest::EngineLoad load(httptest::requestFor(peer, "/echo"));
    // The list has one entry per Cookie header, so comparing it with a single string also checks
    // that the cookies share one header.
    return load.echo().header(QStringLiteral("Cookie"));
}

class CookieHttpTest : public CookieFixture {
};

TEST_F(CookieHttpTest, ResponseCookiesGoWithTheNextRequest)
{
    httptest::Peer peer;
    ASSERT_TRUE(peer.running());
    httptest::EngineLoad set(httptest::requestFor(peer, "/cookies"));
    // The 2021 cookie is already past on the test clock; "expires_at" is a name.
    EXPECT_EQ(cookieSent(peer), QStringList { "a=1; expires_at=soon; c=3" });
}

TEST_F(CookieHttpTest, SecureCookiesOnlyOverHttps)
{
    httptest::TestCertificates certificates;
    ASSERT_TRUE(certificates.make(m_root.path()));
    httptest::Peer tls({ "--tls", certificates.serverCert, certificates.serverKey });
    httptest::Peer plain;
    ASSERT_TRUE(tls.running() && plain.running());
    QSslConfiguration saved;
    engine([&] {
        // The default TLS configuration holds for the whole process. It is saved first, then
        // extended by the test authority, and idle connections are closed so that none opened
        // under the old settings is reused.
        saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration config = saved;
        config.addCaCertificates(QString::fromStdString(certificates.caCert));
        QSslConfiguration::setDefaultConfiguration(config);
        VqNet::UrlConnection::closeIdleConnections();
    });
    httptest::EngineLoad set(httptest::requestFor(tls, setCookiePath({ "sec=1; Secure; Max-Age=3600", "plain=2" })));
    EXPECT_EQ(cookieSent(tls), QStringList { "sec=1; plain=2" });
    // The same host on another port, without TLS.
    EXPECT_EQ(cookieSent(plain), QStringList { "plain=2" });
    // Restoring the configuration and closing connections again keeps the test authority from
    // reaching later tests.
    engine([&] {
        QSslConfiguration::setDefaultConfiguration(saved);
        VqNet::UrlConnection::closeIdleConnections();
    });
}

} // namespace
