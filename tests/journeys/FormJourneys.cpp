#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

#include "platform/core/SecureKeyStore.h"

#include <QFile>

namespace {

using journey::Journey;
using namespace journey::colours;

constexpr QRgb kPasswordTeal = kTeal;

// Keys in a folder of the journey's own, never the user's.
class FormJourney : public Journey {
protected:
    bool startsItself() const override { return false; }
    void SetUp() override
    {
        Journey::SetUp();
        platform::SecureKeyStore::setFolder(QString::fromStdString(m_keys.path()) + QStringLiteral("/keys"));
        start();
    }
    void TearDown() override { platform::SecureKeyStore::setFolder(QString()); }

    int postsToEcho() const
    {
        int n = 0;
        for (const testsupport::PeerRequest& r : requests())
            n += r.method == QLatin1String("POST") && r.path == QLatin1String("/echo");
        return n;
    }

    testsupport::TempDir m_keys;
};

// The user logs in with a PIN (the form's one text field is the password),
// agrees to keep it, and on the next visit the form is filled: a press of
// the button alone sends the same log-in.
TEST_F(FormJourney, ALogInSavedWhenTheUserAgreesIsFilledAgain)
{
    openAddress(url("/journeys/login.html"));
    const std::optional<QRect> pass = waitForColour(kPasswordTeal, 400);
    const std::optional<QRect> go = waitForColour(kBlue, 400);
    ASSERT_TRUE(pass && go);
    // The field takes the typing once its overlay stands over it.
    tap(*pass);
    ASSERT_TRUE(waitFor([&] { return picture().fractionNear(pass->adjusted(4, 4, -4, -4), kOverlay, 8) > 0.5; }));
    type(QStringLiteral("pw1"));
    // A tap beside the field ends the typing; then the button.
    tap(ui::Point(650, 900));
    ASSERT_TRUE(waitFor([&] { return picture().fractionNear(pass->adjusted(4, 4, -4, -4), kOverlay, 8) < 0.1; }));
    tap(*go);
    const std::optional<QRect> yes = waitForText(QStringLiteral("是"));
    QStringList seen;
    for (const testsupport::PeerRequest& r : requests())
        seen << r.method + QLatin1Char(' ') + r.path;
    ASSERT_TRUE(yes) << "the save prompt; requests: " << seen.join(QLatin1String(", ")).toStdString();
    EXPECT_EQ(postsToEcho(), 0) << "the log-in waits for the answer";
    tap(*yes);
    const std::optional<testsupport::PeerRequest> sent = waitForRequest("/echo");
    ASSERT_TRUE(sent);
    EXPECT_TRUE(sent->body.contains("pass=pw1")) << sent->body.constData();

    QFile file(dataPath(QStringLiteral("Documents/BrisendaConfig/Form/127.0.0.1.form")));
    ASSERT_TRUE(waitFor([&] { return file.exists(); })) << file.fileName().toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("BFF1"));
    EXPECT_FALSE(bytes.contains("pw1"));

    replaceAddress(url("/journeys/login.html"));
    const std::optional<QRect> again = waitForColour(kBlue, 400);
    ASSERT_TRUE(again);
    tap(*again);
    // Filled and unchanged: sent without a second prompt.
    ASSERT_TRUE(waitFor([&] { return postsToEcho() == 2; }));
    const std::vector<testsupport::PeerRequest> all = requests();
    QByteArray body;
    for (const testsupport::PeerRequest& r : all)
        if (r.method == QLatin1String("POST"))
            body = r.body;
    EXPECT_TRUE(body.contains("pass=pw1")) << body.constData();
}

} // namespace
