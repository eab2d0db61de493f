/*
 * Drives the form store through a real tab against a local HTTP peer. A test loads a log-in page,
 * sets values by script and presses the button, then compares four views of the result: the
 * prompts the wrapper received, the peer's request log, the values in the page and the bytes of
 * the site's file. Page work runs on the engine thread through onEngine(), and turn() lets the
 * delayed fill or save happen before anything is read. Prompts and requests add up over a whole
 * test, so the expected numbers grow from step to step.
 */
#include "port/pagefeatures/WindowPageFeatures.h"
#include "features/forms/FormAutoFillSave.h"

#include "foundation/files/AppFolders.h"
#include "hooks/EngineHooks.h"
#include "platform/core/SecureKeyStore.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PeerRequest.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWebElement>
#include <gtest/gtest.h>

namespace {

using namespace porttest;
using testsupport::PeerRequest;

// A tab over the log-in peer with the form store installed as the start
// installs it; keys in a folder of the test's own.
class FormAutoFillTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        // Set before the store is installed, so the key is created in this test's folder and not
        // in the user's.
        platform::SecureKeyStore::setFolder(QString::fromStdString(keys.path()) + QStringLiteral("/keys"));
        ASSERT_TRUE(peer.start(log.path() + "/peer.log", {}, { "--with", "login_behaviours" })) << peer.error();
        onEngine([] {
            installEngineHooks();
            FormAutoFillSave::install();
            // Records are kept in files, so those left by an earlier test would be filled in here
            // or change which prompt appears.
            FormAutoFillSave::clearAll();
        });
        window = open();
        onEngine([&] {
            window->page()->settings()->setAttribute(QWebSettings::JavascriptEnabled, true);
            // With 0 the store asks before saving. The tests below use 1 for saving without a
            // question and 2 for neither saving nor filling.
            store()->setFormSave(0);
        });
    }
    void TearDown() override
    {
        PortTest::TearDown();
        // The folder is a process-wide setting, and the temporary one disappears with this
        // fixture.
        platform::SecureKeyStore::setFolder(QString());
    }

    QString at(const std::string& path) const { return QString::fromStdString(peer.url(path)); }
    FormAutoFillSave* store() const { return FormAutoFillSave::of(*window->page()); }
    // Named by the host alone, so the port the peer happens to get does not matter.
    QString siteFile() const { return formDirectory() + QStringLiteral("127.0.0.1.form"); }

    // A load, then the turn the store fills the page on.
    bool loadAndWait(const std::function<void()>& start)
    {
        // The result is kept while the extra turn runs, because the store fills the page only
        // after the load has been reported.
        const bool ok = PortTest::loadAndWait(window, start);
        turn();
        return ok;
    }
    // Types as the user does: values only, then a press of the form's button.
    void type(const QString& id, const QString& value)
    {
        onEngine([&] {
            // The text is put between single quotes as it is, so values must not contain quotes,
            // backslashes or line breaks. Setting the property sends no input or change event.
            window->page()->mainFrame()->findFirstElement(QStringLiteral("#") + id)
                .evaluateJavaScript(QStringLiteral("this.value = '%1'").arg(value));
        });
    }
    void submit() { onEngine([&] { window->page()->mainFrame()->findFirstElement(QStringLiteral("#go")).evaluateJavaScript(QStringLiteral("this.click()")); }); }
    // A click schedules the submission on the engine's own timer: wait until
    // the store holds it (and has posted its prompt), then deliver the prompt.
    bool submitAndHold()
    {
        // Stays false if the store never takes hold of the submission, which lets the caller's
        // assertion stop the test there.
        bool held = false;
        onEngine([&] {
            window->page()->mainFrame()->findFirstElement(QStringLiteral("#go")).evaluateJavaScript(QStringLiteral("this.click()"));
            held = serveEngineUntil([&] { return store()->isHolding(); });
        });
        // Has to follow the engine work: the prompt is only posted by then, and prompts() would
        // still miss it.
        settle();
        return held;
    }
    // For submissions that go straight through. One that is held for an answer starts no load, so
    // there submitAndHold() is the one to use.
    bool submitAndWait() { return loadAndWait([&] { window->page()->mainFrame()->findFirstElement(QStringLiteral("#go")).evaluateJavaScript(QStringLiteral("this.click()")); }); }
    // Runs the script on the engine thread and brings the result back as text, so numbers and
    // flags are compared as strings such as "2" or "true".
    QString value(const QString& script)
    {
        QString out;
        onEngine([&] { out = window->page()->mainFrame()->evaluateJavaScript(script).toString(); });
        return out;
    }
    int posts(const QString& path) const
    {
        int n = 0;
        for (const std::string& line : peer.requests()) {
            const PeerRequest r = PeerRequest::fromLine(line);
            // Adds 1 for each match, since the condition is a bool. Comparing only the start of
            // the path lets a request with a query count too.
            n += r.method == "POST" && r.path.startsWith(path);
        }
        return n;
    }
    std::vector<intptr_t> prompts() const
    {
        // Keeps the value of each prompt in order of arrival: 0 asks to save a new log-in, 1 asks
        // to overwrite a stored one.
        std::vector<intptr_t> out;
        for (const Received& r : wrapper.received())
            if (r.id == wcmd::FormPasswordPrompt)
                out.push_back(r.value);
        return out;
    }
    // The engine runs the store's zero-delay save.
    void turn() { onEngine([] { QCoreApplication::processEvents(); }); settle(); }
    QByteArray fileBytes() const
    {
        QFile file(siteFile());
        // A missing file also reads as empty, so a test comparing bytes before and after must
        // first make sure that the file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    testsupport::TempDir log;
    // Apart from the log folder, so the store's key files and the peer's log do not mix.
    testsupport::TempDir keys;
    testsupport::HttpPeer peer;
    CWebView* window = nullptr;
};

TEST_F(FormAutoFillTest, ALogInSavedWhenTheUserAgreesIsFilledAgain)
{
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/login")); }));
    type(QStringLiteral("user"), QStringLiteral("ann"));
    type(QStringLiteral("pass"), QStringLiteral("pa55word"));
    // A box and a list are changed besides the text fields, so the later visit can show that they
    // are restored as well.
    onEngine([&] { window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('remember').checked = true; document.getElementById('lang').selectedIndex = 2")); });
    ASSERT_TRUE(submitAndHold());
    EXPECT_EQ(prompts(), (std::vector<intptr_t> { 0 }));
    EXPECT_EQ(posts(QStringLiteral("/login.php")), 0) << "the submission waits for the answer";

    // The answer releases the held submission, and the load awaited here is the one that
    // submission causes.
    ASSERT_TRUE(loadAndWait([&] { window->pageFeatures().setFormAutoFillOption(1); }));
    turn();
    EXPECT_EQ(posts(QStringLiteral("/login.php")), 1);
    EXPECT_EQ(value(QStringLiteral("document.getElementById('text').textContent")), QStringLiteral("welcome"));
    const QByteArray bytes = fileBytes();
    EXPECT_TRUE(bytes.startsWith("BFF1"));
    EXPECT_FALSE(bytes.contains("pa55word"));
    EXPECT_FALSE(bytes.contains("ann"));
    const QString keyFile = platform::SecureKeyStore::folder() + QStringLiteral("/form.key");
    // Masks out reading and writing by the owner, which Qt reports under both the owner and the
    // user flags. Any bit that remains would be access for others or a right to execute.
    EXPECT_EQ(QFileInfo(keyFile).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser), 0);
    EXPECT_EQ(QFileInfo(keyFile).size(), 32);
    // The key lies outside the data root, so a copy of that folder alone does not carry it.
    EXPECT_FALSE(keyFile.startsWith(dataRoot()));

    // A later visit fills every control, without events the page could see.
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/login")); }));
    EXPECT_EQ(value(QStringLiteral("document.getElementById('user').value")), QStringLiteral("ann"));
    EXPECT_EQ(value(QStringLiteral("document.getElementById('pass').value")), QStringLiteral("pa55word"));
    EXPECT_EQ(value(QStringLiteral("String(document.getElementById('remember').checked)")), QStringLiteral("true"));
    EXPECT_EQ(value(QStringLiteral("String(document.getElementById('lang').selectedIndex)")), QStringLiteral("2"));
    EXPECT_EQ(value(QStringLiteral("document.getElementById('events').textContent")), QStringLiteral("0"));

    // The same values again: no prompt. Changed ones: the overwrite prompt.
    ASSERT_TRUE(submitAndWait());
    // Still the single prompt from the first save: the filled values equal the stored ones, so
    // this submission was not held.
    EXPECT_EQ(prompts().size(), 1u);
    EXPECT_EQ(posts(QStringLiteral("/login.php")), 2);
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/login")); }));
    type(QStringLiteral("pass"), QStringLiteral("n3w"));
    ASSERT_TRUE(submitAndHold());
    // Only the password differs from the record, and that is enough for a second prompt, now with
    // 1.
    EXPECT_EQ(prompts(), (std::vector<intptr_t> { 0, 1 }));
    ASSERT_TRUE(loadAndWait([&] { window->pageFeatures().setFormAutoFillOption(0); }));
    turn();
    EXPECT_EQ(posts(QStringLiteral("/login.php")), 3) << "a refusal still sends the form";
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/login")); }));
    EXPECT_EQ(value(QStringLiteral("document.getElementById('pass').value")), QStringLiteral("pa55word")) << "refused: kept as it was";

    // After clearing, nothing is filled and the folder is gone.
    onEngine([&] { window->pageFeatures().clearFormAutoFill(); });
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/login")); }));
    // The values were filled on the visits before, so an empty field shows that the record is gone
    // and not just its file.
    EXPECT_EQ(value(QStringLiteral("document.getElementById('user').value")), QString());
    EXPECT_FALSE(QFileInfo::exists(formDirectory()));
}

TEST_F(FormAutoFillTest, OnlyFormsWithOnePasswordAreRecorded)
{
    struct Case {
        const char* page;
        std::vector<std::pair<const char*, const char*>> values;
        bool recorded;
    };
    // The first form repeats the password in a second field and is left out. The second has a
    // single value and no user name, yet is recorded. The third is the ordinary log-in form
    // submitted empty, which leaves nothing to record.
    const Case cases[] = {
        { "/register", { { "user", "bob" }, { "pass", "one" }, { "again", "one" } }, false },
        { "/pin", { { "pin", "1234" } }, true },
        { "/login", { { "user", "" }, { "pass", "" } }, false },
    };
    // Saving without a prompt keeps submissions from being held, so submitAndWait() works for each
    // case.
    onEngine([&] { store()->setFormSave(1); });
    for (const Case& c : cases) {
        // The check is whether the file exists, so one left by the case before would make the next
        // case pass or fail wrongly.
        onEngine([] { FormAutoFillSave::clearAll(); });
        ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at(c.page)); }));
        for (const auto& [id, text] : c.values)
            type(QString::fromLatin1(id), QString::fromLatin1(text));
        ASSERT_TRUE(submitAndWait());
        turn();
        EXPECT_EQ(QFileInfo::exists(siteFile()), c.recorded) << c.page;
    }
    EXPECT_TRUE(prompts().empty()) << "FormSave 1 never asks";
}

TEST_F(FormAutoFillTest, FormSaveTwoNeitherRecordsNorFills)
{
    onEngine([&] { store()->setFormSave(1); });
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/login")); }));
    type(QStringLiteral("user"), QStringLiteral("ann"));
    type(QStringLiteral("pass"), QStringLiteral("x1"));
    ASSERT_TRUE(submitAndWait());
    turn();
    // A record has to be there first; without one, the empty field below would prove nothing about
    // mode 2.
    ASSERT_TRUE(QFileInfo::exists(siteFile()));

    onEngine([&] { store()->setFormSave(2); });
    ASSERT_TRUE(loadAndWait([&] { window->loading().loadURL(at("/login")); }));
    EXPECT_EQ(value(QStringLiteral("document.getElementById('user').value")), QString());
    // Different from the stored values, so a save would have changed the bytes compared below.
    type(QStringLiteral("user"), QStringLiteral("zed"));
    type(QStringLiteral("pass"), QStringLiteral("x2"));
    const QByteArray before = fileBytes();
    ASSERT_TRUE(submitAndWait());
    turn();
    EXPECT_EQ(fileBytes(), before);
    EXPECT_TRUE(prompts().empty());
}

} // namespace
