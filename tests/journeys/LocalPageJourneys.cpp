#include "tests/journeys/Journey.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace {

using journey::Journey;

// The built-in pages' own colours (res/localpages/).
constexpr QRgb kRetryButton = 0xff2a7ae2;

using LocalPageJourney = Journey;

TEST_F(LocalPageJourney, AnUnreachableAddressShowsTheErrorPageAndItsRetryLoadsAgain)
{
    // A port nobody listens on, taken from the system and given back.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const quint16 port = server.serverPort();
    server.close();
    const QString address = QStringLiteral("http://127.0.0.1:%1/gone").arg(port);

    openAddress(address);
    const std::optional<QRect> retry = waitForColour(kRetryButton, 400, pageArea());
    ASSERT_TRUE(retry) << visibleTexts().join(QLatin1Char('|')).toStdString();
    // Now the address answers: the retry goes to the failed address.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    tap(*retry);
    // Polled: the server belongs to no thread's loop here.
    EXPECT_TRUE(waitFor([&] { return server.waitForNewConnection(0) || server.hasPendingConnections(); }));
    // The engine's load ends with the connection, or the exit waits on it.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        socket->abort();
        delete socket;
    }
    server.close();
    settle();
}

} // namespace
