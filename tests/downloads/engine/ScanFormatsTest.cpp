/*
 * Pins down what is sent about a downloaded file: its checksum, the form bodies and the binary
 * message. The expected values are complete strings or bytes, so a change in field order, escaping
 * or the treatment of empty values makes a test fail. A scan body includes the checksum, which has
 * to be computed from the file first.
 */
#include "downloads/engine/DownloadScanRequest.h"
#include "services/proto/DownloadedSafeRequest.h"
#include "tests/downloads/engine/DownloadTestSupport.h"

using namespace dltest;

namespace {

class ScanFormatsTest : public DownloadTest { };

TEST_F(ScanFormatsTest, ChecksumOfTheFile)
{
    // The MD5 of "abc", written as lowercase hex.
    const QString small = root() + QStringLiteral("abc.txt");
    ASSERT_TRUE(writeBytes(small, "abc"));
    DownloadScanRequest request(DownloadScanRequest::ResourceScan, QString(), small);
    ASSERT_TRUE(request.computeChecksum(0));
    EXPECT_TRUE(request.checksumDone());
    EXPECT_EQ(request.checksum(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));

    // Longer than one 32 KiB chunk: one million "a".
    const QString large = root() + QStringLiteral("a.bin");
    ASSERT_TRUE(writeBytes(large, QByteArray(1000000, 'a')));
    DownloadScanRequest big(DownloadScanRequest::Message, QString(), large);
    ASSERT_TRUE(big.computeChecksum(2));
    EXPECT_EQ(big.checksum(), QStringLiteral("7707d6ae4e027c70eea2a935c2296f21"));

    // A file that cannot be opened makes the call return false; there is no checksum of empty data
    // in its place.
    DownloadScanRequest missing(DownloadScanRequest::Message, QString(), root() + QStringLiteral("none"));
    EXPECT_FALSE(missing.computeChecksum(2));
}

TEST_F(ScanFormatsTest, FormBodiesOfKindsTwoToFour)
{
    // The address contains a space, reserved characters and a non-ASCII letter. In the body the
    // space becomes "+", reserved characters such as "&" become percent codes, and the letter
    // becomes its three UTF-8 bytes, %E4%B8%AD.
    const QString address = QString::fromUtf8("http://h/a b.zip?x=1&y=中");
    const QString file = root() + QStringLiteral("abc.txt");
    ASSERT_TRUE(writeBytes(file, "abc"));
    DownloadScanRequest scan(DownloadScanRequest::ResourceScan, address, file);
    ASSERT_TRUE(scan.computeChecksum(0));
    EXPECT_EQ(scan.formBody(QString(), QString(), QString()),
        QByteArray("vqparam_fr=ipad&vqparam_pf=Brisenda&vqparam_ve=1.0.0.102&caller=Brisenda&request_id=0&request_type=2"
                   "&resource_name=&resource_url=http%3A%2F%2Fh%2Fa+b.zip%3Fx%3D1%26y%3D%E4%B8%AD"
                   "&resource_md5=900150983cd24fb0d6963f7d28e17f72"));

    DownloadScanRequest report(DownloadScanRequest::ResourceReport, QStringLiteral("http://h/f"), file);
    // The three arguments end up in user_sn, user_imsi and user_imei, in that order. Empty ones
    // are left out together with their key, whereas resource_title stays in the body with no
    // value.
    EXPECT_EQ(report.formBody(QStringLiteral("S 1"), QString(), QStringLiteral("I-2")),
        QByteArray("resource_title=&resource_url=http%3A%2F%2Fh%2Ff&x_back=ext%3Astartpage&user_sn=S+1&user_imei=I-2"));
    EXPECT_EQ(report.formBody(QString(), QStringLiteral("460"), QString()),
        QByteArray("resource_title=&resource_url=http%3A%2F%2Fh%2Ff&x_back=ext%3Astartpage&user_imsi=460"));

    // For this kind the third constructor argument is sent as the page's name, not used as a file
    // path.
    DownloadScanRequest page(DownloadScanRequest::PageReport, QStringLiteral("http://h/p"), QStringLiteral("My page"));
    EXPECT_EQ(page.formBody(QString(), QString(), QString()),
        QByteArray("web_name=My+page&web_url=http%3A%2F%2Fh%2Fp&x_back=ext%3Astartpage"));
    EXPECT_TRUE(DownloadScanRequest(DownloadScanRequest::Message, address, file).formBody({}, {}, {}).isEmpty());
}

TEST_F(ScanFormatsTest, TheMessageMatchesItsFieldTable)
{
    DownloadedSafeRequest message;
    message.caller.assign("vqm-ios");
    message.request_type = 1;
    message.language = 2052;
    message.resource_url.assign("u");
    message.resource_md5.assign("m");
    QByteArray bytes;
    ASSERT_TRUE(message.serializeToBytes(bytes));
    // Twelve empty string fields, a tag and a zero length each, make 24 bytes; that is the 0x18
    // after the outer 0A tag. Unset strings are written, not skipped.
    const QByteArray packInfo = QByteArray::fromHex("0A00" "1200" "1A00" "2200" "2A00" "3200" "3A00" "4200" "4A00" "5200" "5A00" "6200");
    // Each tag is the field number times 8 plus the wire type. The language 2052 is the varint 84
    // 10: the low seven bits (4) with the continuation bit, then 16.
    const QByteArray expected = QByteArray::fromHex("0A18") + packInfo
        + QByteArray::fromHex("1207") + "vqm-ios"
        + QByteArray::fromHex("1A00" "2001" "288410" "3200" "3A00" "4201") + "u" + QByteArray::fromHex("4A01") + "m"
        + QByteArray::fromHex("5200");
    // Compared as hex text so that a mismatch prints readably.
    EXPECT_EQ(bytes.toHex().toStdString(), expected.toHex().toStdString());
    EXPECT_EQ(downloadedSafeRequestKind, 142);
}

} // namespace
