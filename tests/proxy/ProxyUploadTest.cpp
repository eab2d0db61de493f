/*
 * Tests how files in a posted form travel through the proxy: FormBodyParts cuts them out of the
 * multipart body, the upload server gets them in chunks, and the form follows with a session and
 * the places of the files. The first tests call the parser directly. The others post a form, from
 * a real page or through a handle, and compare the chunks and form requests in the proxy peer's
 * log with the bytes that went in. They also cover resends, cancelled uploads, session numbers and
 * the time limit. One peer plays both the proxy and the upload server, so both kinds of entries
 * share one log.
 */
#include "platform/core/Clock.h"
#include "proxy/link/FormBodyParts.h"
#include "proxy/link/ProxyUpload.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/proxy/ProxyTestSupport.h"

#include <QCryptographicHash>
#include <QWebElement>

namespace {

using namespace proxytest;
using Proxy::FormBodyParts;

// 20 bytes long, a number the chunk sizes below depend on.
const QByteArray kBoundary("\r\n-----Ajzlizbchdz\r\n");

// Bytes run 3, 10, 17 and so on, and repeat after 256. They take in zeros and line breaks, so the
// file is truly binary, and a piece taken from the wrong offset differs unless it is off by a
// multiple of 256.
QByteArray fileBytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

QString sha256(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(FormBodyParts, FilesLeaveTheBodyAndTheirPlacesBecomeSizes)
{
    // A text field, two files (one behind a path), an empty file input.
    const QByteArray before = "--XB\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nhi\r\n"
                              "--XB\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.bin\"\r\n"
                              "Content-Type: application/octet-stream\r\n\r\n";
    // The line break that ends a file belongs to the run after it, so this run starts with one and
    // the file's bytes do not end with one.
    const QByteArray between = "\r\n--XB\r\nContent-Disposition: form-data; name=\"g\"; filename=\"dir/b.txt\"\r\n"
                               "Content-Type: text/plain\r\n\r\n";
    const QByteArray after = "\r\n--XB\r\nContent-Disposition: form-data; name=\"h\"; filename=\"\"\r\n"
                             "Content-Type: application/octet-stream\r\n\r\n\r\n--XB--\r\n";
    // The first file holds "\r\n--XA", which matches the delimiter up to its last letter and must
    // stay file content.
    const QByteArray body = before + "AA\r\n--XA" + between + "BB" + after;
    const auto parts = FormBodyParts::parse(body, QStringLiteral("multipart/form-data; boundary=XB"));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->flattened, before + between + after);
    // Two files leave three runs, and their sizes add up to the flattened body. The input with an
    // empty filename is no file: its headers stay in the last run.
    EXPECT_EQ(parts->partSizes, (QVector<qint64> {before.size(), between.size(), after.size()}));
    ASSERT_EQ(parts->files.size(), 2);
    EXPECT_EQ(parts->files[0].name, QStringLiteral("a.bin"));
    EXPECT_EQ(parts->files[0].bytes, QByteArray("AA\r\n--XA"));
    // Just the last part of "dir/b.txt" is kept.
    EXPECT_EQ(parts->files[1].name, QStringLiteral("b.txt"));
    EXPECT_EQ(parts->files[1].bytes, QByteArray("BB"));

    // A quoted boundary; a form without files keeps its body and has no sizes.
    const QByteArray plain = "--q q\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nhi\r\n--q q--\r\n";
    // The type is matched without regard to case, and the quotes are not part of the boundary,
    // which may hold a space.
    const auto noFiles = FormBodyParts::parse(plain, QStringLiteral("Multipart/Form-Data; boundary=\"q q\""));
    ASSERT_TRUE(noFiles);
    EXPECT_EQ(noFiles->flattened, plain);
    EXPECT_TRUE(noFiles->partSizes.isEmpty());
    EXPECT_FALSE(noFiles->hasFiles());
}

TEST(FormBodyParts, WhatIsNotAWholeMultipartBodyIsNotTakenApart)
{
    // In order: another type, a multipart type with no boundary, a body with no closing delimiter,
    // headers that break off, a delimiter followed by another character, and an empty body. Each
    // must give no result rather than a partial one.
    struct Case {
        const char* body;
        const char* type;
    } cases[] = {
        {"a=1&b=2", "application/x-www-form-urlencoded"},
        {"--XB\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nhi\r\n--XB--\r\n", "multipart/form-data"},
        {"--XB\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nhi", "multipart/form-data; boundary=XB"},
        {"--XB\r\nContent-Disposition: form-data; name=\"t\"", "multipart/form-data; boundary=XB"},
        {"--XBx\r\n", "multipart/form-data; boundary=XB"},
        {"", "multipart/form-data; boundary=XB"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(FormBodyParts::parse(c.body, QString::fromLatin1(c.type))) << c.body;
}

// The proxy road with an upload server: the proxy peer's own upload path.
class ProxyUploadTest : public ProxyTest {
protected:
    void SetUp() override
    {
        // The base class comes first because it starts the peer whose port goes into the upload
        // address.
        ProxyTest::SetUp();
        CSettingManager* manager = CSettingManager::instance();
        manager->updateIdentity([](ClientIdentity& id) { id.sn = QStringLiteral("SN7"); });
        uploadUrl = QStringLiteral("http://127.0.0.1:%1/upload").arg(proxy.port());
        manager->updateNetwork([&](NetworkSettings& n) { n.uploadServerUrl = uploadUrl; });
    }

    // Picks log entries by the presence of a key, whatever its value: "upload" marks a chunk and
    // "uploadedFile" a file the server has put together.
    std::vector<QJsonObject> logged(const char* key) const
    {
        std::vector<QJsonObject> out;
        for (const ProxyRequest& r : proxyRequests()) {
            if (r.entry.contains(QLatin1String(key)))
                out.push_back(r.entry);
        }
        return out;
    }
    std::vector<QJsonObject> chunks() const { return logged("upload"); }
    std::vector<ProxyRequest> formRequests() const
    {
        std::vector<ProxyRequest> out;
        for (const ProxyRequest& r : proxyRequests()) {
            // Tag 0x13 carries the session and the places, so a form sent without an upload is not
            // counted.
            if (r.has("0x13"))
                out.push_back(r);
        }
        return out;
    }
    // The 0x13 pairs as "key=value".
    static QStringList pairs(const ProxyRequest& r)
    {
        // Left in the order of the log, since the tests check that the session comes first, then
        // the places, then the upload address.
        QStringList out;
        for (const QJsonValue& pair : r.tags().value("0x13").toArray())
            out << pair.toArray().at(0).toString() + QLatin1Char('=') + pair.toArray().at(1).toString();
        return out;
    }

    // A multipart POST with the given files, as the engine hands it over.
    static ResourceRequest formPost(const QString& url, const QVector<QPair<QString, QByteArray>>& files)
    {
        // The text field comes first, so there is a run of form data before the first file. Names
        // go in unescaped and must not hold a quote.
        QByteArray body = "--XB\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n";
        for (const auto& file : files) {
            body += "--XB\r\nContent-Disposition: form-data; name=\"f\"; filename=\"" + file.first.toUtf8()
                + "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + file.second + "\r\n";
        }
        body += "--XB--\r\n";
        ResourceRequest request { QUrl(url) };
        request.setHttpMethod(QStringLiteral("POST"));
        request.setHttpBody(body);
        request.setHttpHeaderField(QStringLiteral("Content-Type"), QStringLiteral("multipart/form-data; boundary=XB"));
        return request;
    }
    void post(RecordingClient& client, const ResourceRequest& request, const std::function<void(ResourceHandle&)>& during = nullptr)
    {
        // The handle is a local of the lambda, so the load is served to its end in here. The long
        // limit leaves room for the case with 30 resends.
        onEngine([&] {
            auto context = FrameNetworkingContextVq::create(window->page()->mainFrame(), "UA", "");
            ResourceHandle handle(request, &client);
            ASSERT_TRUE(handle.start(context.get()));
            if (during)
                during(handle);
            EXPECT_TRUE(serveEngineUntil([&] { return client.ended; }, 60000));
        });
    }

    // A real tap on a file field; the fake shell's picker answers with `path`
    // (engine command 80).
    void chooseFile(const QPoint& at, const QString& path)
    {
        // Cleared so that the count of 1 below belongs to this tap.
        wrapper.clear();
        std::atomic<bool> returned { false };
        // The click does not return until the picker has its answer, so it must not be waited for
        // here. Command 80 brings the answer; after that `returned` has to be awaited, because the
        // click still refers to this local.
        porttest::clickWithoutWaiting(window, at, returned);
        ASSERT_TRUE(porttest::waitOnMain([&] { return wrapper.count(wcmd::FileOrMediaPanel) == 1; }));
        EngineCommandQueue::instance().post(porttest::command(window, 80, new StringCell { path }));
        ASSERT_TRUE(porttest::waitOnMain([&] { return returned.load(); }));
    }
    // The page's form is sent; served until the answer's page has loaded.
    void submitForm()
    {
        // The handler is connected before submit() and cut before the lambda ends, since it writes
        // to a local.
        bool finished = false;
        onEngine([&] {
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('form').submit()"));
            EXPECT_TRUE(serveEngineUntil([&] { return finished; }, 60000));
            QObject::disconnect(connection);
        });
        settle();
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // The folder belongs to the fixture, so the file is still there when the form is sent
        // later in the test.
        const QString path = QString::fromStdString(m_files.path()) + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QString pageText()
    {
        QString out;
        onEngine([&] { out = window->page()->mainFrame()->toPlainText(); });
        return out;
    }

    // Kept because the form request must repeat this address in its "upad" pair.
    QString uploadUrl;
    testsupport::TempDir m_files;
};

TEST_F(ProxyUploadTest, AFormsFileGoesInChunksToTheUploadServerAndTheFormFollowsWithItsSession)
{
    script(R"({})");
    ASSERT_TRUE(loadPage(at("/proxy/site/upload.html")));
    const QByteArray bytes = fileBytes(40000);
    chooseFile(QPoint(50, 35), writeFile(QStringLiteral("a.bin"), bytes));
    // Drops the messages from choosing the file, so the progress list at the end holds what the
    // submit caused.
    wrapper.clear();
    submitForm();

    // Two chunks: the boundary, the file's header and 32,728 bytes; then the
    // rest and the final boundary, marked as the end.
    const auto sent = chunks();
    ASSERT_EQ(sent.size(), 2u);
    // The file header starts with its own full length, 0x0014 = 20: 2 bytes of length, 1 byte,
    // then 2 + 8 for "filename" and 2 + 5 for "a.bin".
    const QByteArray header = QByteArray::fromHex("0014" "01" "0008") + "filename" + QByteArray::fromHex("0005") + "a.bin";
    EXPECT_EQ(header.size(), 20);
    // The peer logs a chunk's first 64 bytes as hex: 20 of boundary, 20 of header and 24 of the
    // file.
    EXPECT_EQ(sent[0].value("head").toString().toLatin1(), (kBoundary + header + bytes.left(24)).toHex());
    EXPECT_EQ(sent[0].value("length").toInt(), 32768);
    EXPECT_EQ(sent[0].value("end").toString(), QStringLiteral("0"));
    EXPECT_EQ(sent[1].value("head").toString().toLatin1(), bytes.mid(32728, 64).toHex());
    // 40000 - 32728 leaves 7272 file bytes, and the closing boundary adds 20.
    EXPECT_EQ(sent[1].value("length").toInt(), 7272 + 20);
    EXPECT_EQ(sent[1].value("end").toString(), QStringLiteral("1"));
    const QString session = sent[0].value("session").toString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{14}$")).match(session).hasMatch()) << session.toStdString();
    // The session, serial, boundary and headers are repeated in each chunk, not sent once with the
    // first.
    for (const QJsonObject& chunk : sent) {
        EXPECT_EQ(chunk.value("session").toString(), session);
        EXPECT_EQ(chunk.value("sn").toString(), QStringLiteral("SN7"));
        EXPECT_EQ(chunk.value("boundary").toString().toLatin1(), kBoundary);
        const QJsonObject headers = chunk.value("headers").toObject();
        EXPECT_EQ(headers.value("Content-Type").toString(), QStringLiteral("application/octet-stream"));
        EXPECT_EQ(headers.value("Accept-Language").toString(), QStringLiteral("zh-cn"));
        EXPECT_EQ(headers.value("Connection").toString(), QStringLiteral("keep-alive"));
    }
    const auto files = logged("uploadedFile");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].value("size").toInt(), 40000);
    // The hash proves the two pieces were joined in order with nothing of the boundary or header
    // left in.
    EXPECT_EQ(files[0].value("sha256").toString(), sha256(bytes));

    // The form: its body without the file, the file's place, the session.
    const auto forms = formRequests();
    ASSERT_EQ(forms.size(), 1u);
    const QString flat = forms[0].text("0x60");
    EXPECT_FALSE(flat.toLatin1().contains(bytes.left(64)));
    const QString fileHead = QStringLiteral("filename=\"a.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n");
    ASSERT_GE(flat.indexOf(fileHead), 0);
    // The file's bytes are cut out right after its headers, so this offset is also the size of the
    // run before it.
    const int place = flat.indexOf(fileHead) + fileHead.size();
    EXPECT_EQ(pairs(forms[0]), (QStringList {"ssn=upload://" + session, "pos=" + QString::number(place), "upad=" + uploadUrl}));
    EXPECT_EQ(forms[0].entry.value("uploadCheck").toString(), QStringLiteral("upload ok"));

    // The page shows the proxy's answer.
    const QString text = pageText();
    EXPECT_TRUE(text.contains(QLatin1String("note=hello"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("a.bin 40000 ") + sha256(bytes))) << text.toStdString();

    // Progress of the file: opened, one chunk accepted, finished; all of
    // them resource progress, none the page's.
    QStringList progress;
    // The counts are of file bytes alone: 32728 after the first chunk, without the 40 bytes of
    // boundary and header. The last chunk reports the finish, not a second "accepted".
    for (const porttest::Received& r : wrapper.received()) {
        if (r.id == wcmd::Progress && r.resource)
            progress << QStringLiteral("%1:%2/%3 %4 of %5").arg(r.kind).arg(r.value2).arg(r.value1).arg(r.done).arg(r.total);
    }
    EXPECT_EQ(progress, (QStringList {"1:0/1 0 of 40000", "2:0/1 32728 of 40000", "3:0/1 40000 of 40000"}));
}

TEST_F(ProxyUploadTest, TwoFilesAndATextFieldKeepTheirPlacesInTheForm)
{
    script(R"({})");
    ASSERT_TRUE(loadPage(at("/proxy/site/upload.html")));
    const QByteArray first = fileBytes(33000);
    const QByteArray second("the second file\n");
    chooseFile(QPoint(50, 35), writeFile(QStringLiteral("one.bin"), first));
    chooseFile(QPoint(50, 95), writeFile(QStringLiteral("two.txt"), second));
    submitForm();
    const auto forms = formRequests();
    ASSERT_EQ(forms.size(), 1u);
    const QString flat = forms[0].text("0x60");
    const QString head1 = QStringLiteral("filename=\"one.bin\"\r\nContent-Type: application/octet-stream\r\n\r\n");
    const QString head2 = QStringLiteral("filename=\"two.txt\"\r\nContent-Type: text/plain\r\n\r\n");
    // A missing header would make indexOf() -1 and the place one less than the header's size,
    // which the first assert below catches.
    const int place1 = flat.indexOf(head1) + head1.size();
    const int place2 = flat.indexOf(head2) + head2.size();
    ASSERT_GT(place1, head1.size());
    ASSERT_GT(place2, place1);
    // The sizes of the runs before and between the files; the run after is
    // not sent.
    const QStringList got = pairs(forms[0]);
    // The session, two places and the upload address.
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[1], "pos=" + QString::number(place1));
    // The second place counts from the first, not from the start of the form: with the first file
    // cut out, the distance between them is the run in between.
    EXPECT_EQ(got[2], "pos=" + QString::number(place2 - place1));
    // The length the peer noted for the form equals the whole flattened text, so the run after the
    // last file is in the body even though no pair gives its size.
    EXPECT_EQ(forms[0].entry.value("blobLengths").toObject().value("0x60").toInt(), flat.size());
    EXPECT_FALSE(flat.contains(QLatin1String("the second file")));
    EXPECT_EQ(forms[0].entry.value("uploadCheck").toString(), QStringLiteral("upload ok"));
    const auto files = logged("uploadedFile");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].value("uploadedFile").toString(), QStringLiteral("one.bin"));
    EXPECT_EQ(files[1].value("uploadedFile").toString(), QStringLiteral("two.txt"));
    // The second file is small, so this also covers one that needs no further chunk.
    EXPECT_EQ(files[1].value("sha256").toString(), sha256(second));
    const QString text = pageText();
    EXPECT_TRUE(text.contains(QLatin1String("note=hello")) && text.contains(QLatin1String("upload ok"))) << text.toStdString();
}

TEST_F(ProxyUploadTest, TheUploadServersAnswersDecideResendsAndFailures)
{
    const QString failure = QStringLiteral("fail 1 cancel upload file");
    // The "answer" lists are keyed by chunk number and used in turn, the last entry repeating, so
    // a lone "-1" is given for ever. A chunk with no list is accepted.
    struct Case {
        const char* name;
        const char* upload; // the script's "upload" value
        // Counts the first sending too: 30 resends make 31 arrivals. A dropped chunk counts as
        // well, since the peer logs it.
        int firstChunkArrivals;
        bool ok;
    } cases[] = {
        {"-1 then 0: the same chunk again", R"({"answer": {"0": ["-1", "0"]}})", 2, true},
        {"-1 for ever: 30 resends, then cancelled", R"({"answer": {"0": ["-1"]}})", 31, false},
        {"no upload_rst: cancelled at once", R"({"answer": {"0": ["none"]}})", 1, false},
        {"a 500 without it: the same", R"({"status": 500, "answer": {"0": ["none"]}})", 1, false},
        {"another value: sent again", R"({"answer": {"0": ["x", "0"]}})", 2, true},
        {"a dropped connection: sent again", R"({"answer": {"0": ["drop", "0"]}})", 2, true},
    };
    // Large enough for two chunks, so a case that goes well also shows that the upload moves on
    // after a resend.
    const QByteArray bytes = fileBytes(40000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script(QByteArray(R"({"upload": )") + c.upload + "}");
        // The log keeps growing over the cases, so each one counts from here.
        const size_t before = chunks().size();
        RecordingClient client;
        post(client, formPost(at("/echo"), {{QStringLiteral("a.bin"), bytes}}));
        int arrivals = 0;
        const auto sent = chunks();
        for (size_t i = before; i < sent.size(); ++i)
            arrivals += sent[i].value("seq").toInt() == 0;
        EXPECT_EQ(arrivals, c.firstChunkArrivals);
        if (c.ok) {
            EXPECT_TRUE(client.data.contains("upload ok")) << client.events.join(" | ").toStdString();
        } else {
            EXPECT_EQ(client.events.last(), failure);
            EXPECT_EQ(client.error.errorCode(), 1);
        }
    }
}

TEST_F(ProxyUploadTest, WhatCannotBeUploadedNeverReachesTheServer)
{
    script(R"({})");
    // A 242-byte name, or no serial: cancelled before any chunk.
    RecordingClient longName;
    // By the layout of the file header, a name adds to 15 fixed bytes: 241 make 256 and still go,
    // 242 make 257 and are refused.
    post(longName, formPost(at("/echo"), {{QString(242, QLatin1Char('n')), fileBytes(10)}}));
    EXPECT_EQ(longName.events.last(), QStringLiteral("fail 1 cancel upload file"));
    // 241 bytes still go.
    RecordingClient longest;
    post(longest, formPost(at("/echo"), {{QString(241, QLatin1Char('n')), fileBytes(10)}}));
    EXPECT_TRUE(longest.data.contains("upload ok")) << longest.events.join(" | ").toStdString();
    // Taken after the 241-byte upload, whose chunk is in the log; from here on the number must not
    // change.
    const size_t sentBefore = chunks().size();

    // Only empty files: an ordinary proxy request, no session.
    RecordingClient empty;
    const size_t requestsBefore = proxyRequests().size();
    post(empty, formPost(at("/echo"), {{QStringLiteral("e.bin"), QByteArray()}}));
    EXPECT_TRUE(empty.ended && empty.error.isNull()) << empty.events.join(" | ").toStdString();
    EXPECT_EQ(chunks().size(), sentBefore);
    // The 241-byte upload has already logged a form request, so the first half is false and the
    // check asks for a new proxy request.
    EXPECT_TRUE(formRequests().empty() || proxyRequests().size() > requestsBefore);
    for (size_t i = requestsBefore; i < proxyRequests().size(); ++i)
        EXPECT_FALSE(proxyRequests()[i].has("0x13"));

    // Done last, because the uploads above need the serial. Without one there is nothing to put in
    // the chunks' "sn".
    CSettingManager::instance()->updateIdentity([](ClientIdentity& id) { id.sn.clear(); });
    RecordingClient noSerial;
    post(noSerial, formPost(at("/echo"), {{QStringLiteral("a.bin"), fileBytes(10)}}));
    EXPECT_EQ(noSerial.events.last(), QStringLiteral("fail 1 cancel upload file"));
    EXPECT_EQ(chunks().size(), sentBefore);
}

TEST_F(ProxyUploadTest, UploadsOfOneSecondHaveTheirOwnSessionsAndAStalledOneWaits600Seconds)
{
    script(R"({"upload": {"answer": {"0": ["0"]}}})");
    // The test clock moves when told to, so both uploads fall in the same second and their
    // sessions would be equal if they came from the time alone.
    platform::Clock::useTestClock();
    for (int i = 0; i < 2; ++i) {
        RecordingClient client;
        post(client, formPost(at("/echo"), {{QStringLiteral("a.bin"), fileBytes(100)}}));
        EXPECT_TRUE(client.data.contains("upload ok"));
    }
    const auto sent = chunks();
    // A 100-byte file makes 20 + 20 + 100 + 20 = 160 bytes, so each upload is one chunk. The
    // stalled one below is therefore the third.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].value("session").toString(), sent[1].value("session").toString());
    // The second session is the first plus one.
    EXPECT_EQ(sent[1].value("session").toString().toLongLong(), sent[0].value("session").toString().toLongLong() + 1);

    // The upload server holds the chunk: the load waits out 600 s, not 128 s.
    script(R"({"upload": {"answer": {"0": ["stall"]}}})");
    RecordingClient stalled;
    // Written out instead of calling post(), which would wait for the end without moving the
    // clock.
    onEngine([&] {
        auto context = FrameNetworkingContextVq::create(window->page()->mainFrame(), "UA", "");
        ResourceHandle handle(formPost(at("/echo"), {{QStringLiteral("a.bin"), fileBytes(100)}}), &stalled);
        ASSERT_TRUE(handle.start(context.get()));
        // The clock may move once the server holds the chunk; before that the test would not be
        // timing the wait for its answer.
        ASSERT_TRUE(serveEngineUntil([&] { return chunks().size() == 3; }));
        // Small steps with a turn of the engine after each let timers fire as they fall due. 300 s
        // is well past 128 and short of 600.
        for (double waited = 0; waited < 300; waited += 3) {
            platform::Clock::advance(3);
            transtest::serveTurns();
        }
        EXPECT_FALSE(stalled.ended);
        // Goes on past 600 s and stops as soon as the load ends, with 700 as the limit.
        for (double waited = 300; waited < 700 && !stalled.ended; waited += 3) {
            platform::Clock::advance(3);
            transtest::serveTurns();
        }
        // Real time for an end that is still on its way to the client.
        serveEngineUntil([&] { return stalled.ended; }, 5000);
        EXPECT_TRUE(stalled.ended);
    });
    // The asserts in the lambda leave just the lambda, so the real clock is restored after them
    // too.
    platform::Clock::useRealClock();
    // The client must hear of the failure once, not again for each layer that gives up.
    EXPECT_EQ(stalled.events.filter(QStringLiteral("fail")).size(), 1);
}

} // namespace
