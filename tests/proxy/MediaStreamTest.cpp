/*
 * Feeds hand-built byte streams to MediaStreamParser at chosen splits and checks which records
 * reach its owner. The parser hands a growing record to recordProgress and a finished one to
 * recordComplete. A record of type 6 wraps a compressed or plain section, and the records inside
 * it come out through the same owner. Destroying a parser ends a record that is still open, so the
 * owner has to outlive the parser, and some tests put the parser in an inner scope to reach that
 * point.
 */
#include "proxy/stream/MediaInfo.h"
#include "proxy/stream/MediaStreamParser.h"
#include "proxy/stream/MediaZip.h"
#include "tests/proxy/ProxyTestBytes.h"
#include <QFile>
#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

using namespace Proxy;
using proxytest::bytes;
using proxytest::item;
using proxytest::record;

namespace {

// Keeps what a connection would hear of its reply stream.
class RecordingOwner : public IMediaOwner {
public:
    QString connectionUrl() const override { return QStringLiteral("http://a.test/"); }
    // One record can be listed here many times. The entries share the object, so an earlier entry
    // also shows bytes that arrived later.
    void recordProgress(const std::shared_ptr<MediaInfo>& r) override { progress.push_back(r); }
    void recordComplete(const std::shared_ptr<MediaInfo>& r) override { complete.push_back(r); }

    std::vector<std::shared_ptr<MediaInfo>> progress;
    std::vector<std::shared_ptr<MediaInfo>> complete;
};

// Type 1 in two bytes, body length 7 in four, then one item: key 1, length 2 in four bytes, and
// "AB". That is 6 + 5 + 2 = 13 bytes, with the high byte first in the numbers.
const QByteArray kExample = bytes({0x00, 0x01, 0x00, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x02, 0x41, 0x42});

void feedInPieces(MediaStreamParser& parser, const QByteArray& data, const std::vector<int>& pieces)
{
    int at = 0;
    for (int n : pieces) {
        parser.append(data.constData() + at, n);
        at += n;
    }
    // Pieces that do not add up to the whole stream would test less than the caller meant.
    ASSERT_EQ(at, data.size());
}

QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(BRISENDA_SOURCE_DIR "/tests/fixtures/proxy/") + QLatin1String(name));
    // A missing fixture is reported here, but the function goes on and returns empty data.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

// zlib's deflate with the window bits that pick its framing: -15 raw, 31 gzip.
QByteArray deflated(const QByteArray& data, int windowBits)
{
    // Zeroed fields make zlib use its own allocation functions.
    z_stream zs {};
    deflateInit2(&zs, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the largest size the output can have, so a single deflate call with
    // Z_FINISH is enough and must return Z_STREAM_END.
    QByteArray out(int(deflateBound(&zs, uLong(data.size()))) + 32, 0);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(int(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// A record's items as "key:data" lines.
QStringList itemsOf(const MediaInfo& r)
{
    QStringList out;
    // Reads as many bytes as have arrived, so an item that was cut short shows just its first
    // part.
    for (const auto& i : r.items())
        out << QStringLiteral("%1:%2").arg(i->key).arg(QString::fromLatin1(i->data(), i->have));
    return out;
}

TEST(MediaStream, TheExampleGivesOneRecordAtEverySplit)
{
    // A header is 6 bytes, so {3, 3, 7} and {5, 8} cut inside it, {7, 6} cuts after the item's
    // key, and {12, 1} holds back the last data byte.
    const std::vector<std::vector<int>> splits = {{13}, {3, 3, 7}, {12, 1}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {5, 8}, {7, 6}};
    for (const auto& split : splits) {
        RecordingOwner owner;
        MediaStreamParser parser(&owner);
        feedInPieces(parser, kExample, split);
        ASSERT_EQ(owner.complete.size(), 1u) << split.size();
        const MediaInfo& r = *owner.complete[0];
        EXPECT_EQ(r.type(), 1);
        EXPECT_TRUE(r.isComplete());
        EXPECT_EQ(itemsOf(r), QStringList {"1:AB"});
    }
}

TEST(MediaStream, AHeaderSplitInTwoWaitsForItsSecondHalf)
{
    RecordingOwner owner;
    MediaStreamParser parser(&owner);
    parser.append(kExample.constData(), 3);
    parser.append(kExample.constData() + 3, 3);
    // The header is whole after 3 + 3 bytes, yet the owner hears nothing until body bytes come.
    EXPECT_TRUE(owner.complete.empty());
    EXPECT_TRUE(owner.progress.empty());
    // These 6 bytes are the item's key, its four length bytes and "A", so the item has 1 of its 2
    // bytes.
    parser.append(kExample.constData() + 6, 6);
    ASSERT_FALSE(owner.progress.empty());
    EXPECT_FALSE(owner.progress.back()->isComplete());
    EXPECT_EQ(owner.progress.back()->items().at(0)->have, 1);
    parser.append(kExample.constData() + 12, 1);
    ASSERT_EQ(owner.complete.size(), 1u);
    // Progress and completion hand over the same object, not a copy.
    EXPECT_EQ(owner.complete[0], owner.progress.back());
}

TEST(MediaStream, ALastByteCompletesItsRecordAndAPartialHeaderWaits)
{
    RecordingOwner owner;
    MediaStreamParser parser(&owner);
    const QByteArray second = record(4, item(2, "xyz"));
    parser.append(kExample.constData(), 12);
    EXPECT_TRUE(owner.complete.empty());
    parser.append(kExample.constData() + 12, 1);
    EXPECT_EQ(owner.complete.size(), 1u);
    parser.append(second.constData(), 3);
    EXPECT_EQ(owner.complete.size(), 1u);
    parser.append(second.constData() + 3, second.size() - 3);
    ASSERT_EQ(owner.complete.size(), 2u);
    EXPECT_EQ(itemsOf(*owner.complete[1]), QStringList {"2:xyz"});
}

TEST(MediaStream, AfterABadHeaderEachArrivalStartsOneRecord)
{
    for (int badType : {0, 16}) {
        RecordingOwner owner;
        MediaStreamParser parser(&owner);
        // Six bytes with an empty body are enough: the type alone makes the parser refuse the
        // header.
        parser.append(record(badType, QByteArray()).constData(), 6);
        EXPECT_FALSE(parser.ok());
        const QByteArray two = kExample + record(2, item(1, "h"));
        parser.append(two.constData(), two.size());
        // Both records arrived together, but only the first is delivered. The type 2 record stays
        // buffered until the next arrival, and then the type 5 record waits in its turn.
        ASSERT_EQ(owner.complete.size(), 1u) << badType;
        EXPECT_EQ(owner.complete[0]->type(), 1);
        const QByteArray third = record(5, QByteArray());
        parser.append(third.constData(), third.size());
        ASSERT_EQ(owner.complete.size(), 2u);
        EXPECT_EQ(owner.complete[1]->type(), 2);
    }
    // A negative length is the same error.
    RecordingOwner owner;
    MediaStreamParser parser(&owner);
    // The length FF FF FF FF reads as -1. The two good records behind it came in the same arrival
    // and are not delivered.
    const QByteArray negative = bytes({0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}) + kExample + kExample;
    parser.append(negative.constData(), negative.size());
    EXPECT_FALSE(parser.ok());
    EXPECT_TRUE(owner.complete.empty());
}

TEST(MediaStream, ANegativeItemLengthStopsCuttingButTheRecordCompletes)
{
    RecordingOwner owner;
    MediaStreamParser parser(&owner);
    // The item length reads as -2, so the items after it cannot be found. The record's own length
    // still says where it ends, which is how the example behind it is parsed normally.
    const QByteArray body = item(1, "ok") + bytes({0x02, 0xFF, 0xFF, 0xFF, 0xFE}) + item(3, "lost");
    const QByteArray stream = record(1, body) + kExample;
    parser.append(stream.constData(), stream.size());
    ASSERT_EQ(owner.complete.size(), 2u);
    EXPECT_EQ(itemsOf(*owner.complete[0]), QStringList {"1:ok"});
    EXPECT_EQ(owner.complete[0]->body().size(), body.size());
}

TEST(MediaStream, ClosingMidRecordDeliversItCutShort)
{
    RecordingOwner owner;
    {
        MediaStreamParser parser(&owner);
        const QByteArray stream = record(1, item(1, "header") + item(2, "0123456789"));
        // Four bytes are held back, so item 2 has 6 of its 10 bytes when the scope ends and the
        // parser is destroyed.
        parser.append(stream.constData(), stream.size() - 4);
        EXPECT_TRUE(owner.complete.empty());
    }
    ASSERT_EQ(owner.complete.size(), 1u);
    const MediaInfo& r = *owner.complete[0];
    EXPECT_TRUE(r.isComplete());
    // The record's length is cut down to what came, which makes the record complete while its last
    // item still is not.
    EXPECT_EQ(r.length(), r.body().size());
    ASSERT_NE(r.item(2), nullptr);
    EXPECT_FALSE(r.item(2)->isComplete());
}

TEST(MediaStream, KeysNamesAndNumbers)
{
    RecordingOwner owner;
    MediaStreamParser parser(&owner);
    // The items' meaning depends on the record type: type 3 has its cache flag in item 5 and its
    // id in item 6, type 1 has them in items 4 and 5.
    const QByteArray stream = record(3, item(1, "h") + item(5, bytes({0, 0, 0, 7})) + item(6, "ID345678"))
        + record(1, item(3, "http://a.test/x.png") + item(4, bytes({0, 0})) + item(5, "12345678"))
        + record(9, item(1, "http://d.test/"))
        + record(10, item(1, "http://a.test/y"))
        + record(14, QByteArray());
    parser.append(stream.constData(), stream.size());
    ASSERT_EQ(owner.complete.size(), 5u);
    EXPECT_EQ(owner.complete[0]->key(), QStringLiteral("http://a.test/_3"));
    EXPECT_EQ(owner.complete[0]->cacheFlag(), 7);
    EXPECT_EQ(owner.complete[0]->mediaId(), QByteArray("ID345678"));
    EXPECT_EQ(owner.complete[1]->key(), QStringLiteral("http://a.test/x.png"));
    // A 2-byte item read as 4 bytes reads 0 for the missing ones.
    EXPECT_EQ(owner.complete[1]->cacheFlag(), 0);
    EXPECT_EQ(owner.complete[2]->key(), QStringLiteral("http://d.test/"));
    // Type 10 has a URL in item 1 too, but unlike type 9 it does not take it as its key.
    EXPECT_EQ(owner.complete[3]->key(), QStringLiteral("http://a.test/_10"));
    EXPECT_EQ(owner.complete[4]->key(), QStringLiteral("http://a.test/"));
    EXPECT_TRUE(owner.complete[4]->isComplete());
}

// A compressed section of the two fixture records, fed at random splits.
void expectSectionGivesThePlainRecords(int selector, const QByteArray& compressed)
{
    const QByteArray plain = fixture("records.bin");
    // The selector goes out as two bytes, high byte first, in item 1; item 2 holds the data.
    const QByteArray section = record(6, item(1, bytes({selector >> 8, selector & 0xFF})) + item(2, compressed));
    // The seed comes from the input, so a failing round meets the same splits when it is run
    // again.
    std::mt19937 random(uint32_t(selector) * 7919u + uint32_t(compressed.size()));
    for (int round = 0; round < 20; ++round) {
        RecordingOwner owner;
        {
            MediaStreamParser parser(&owner);
            int at = 0;
            while (at < section.size()) {
                const int n = std::min<int>(section.size() - at, 1 + int(random() % 700));
                parser.append(section.constData() + at, n);
                at += n;
            }
        }
        std::vector<std::shared_ptr<MediaInfo>> inner;
        // The enclosing type 6 record is delivered as well and is left out of the count.
        for (const auto& r : owner.complete) {
            if (r->type() != 6)
                inner.push_back(r);
        }
        ASSERT_EQ(inner.size(), 2u) << selector << " round " << round;
        EXPECT_EQ(inner[0]->key(), QStringLiteral("http://a.test/"));
        EXPECT_EQ(inner[0]->item(2)->have, 9000);
        // The page's data starts at byte 58: 6 for the record header, 5 for the first item's
        // header, 42 for its data and 5 for the second item's header.
        EXPECT_EQ(QByteArray(inner[0]->item(2)->data(), 9000), plain.mid(6 + 5 + 42 + 5, 9000));
        EXPECT_EQ(inner[1]->key(), QStringLiteral("http://a.test/s.css"));
        EXPECT_EQ(inner[1]->itemText(2), QStringLiteral("body{color:red}"));
        EXPECT_EQ(inner[1]->connectionKey(), QStringLiteral("http://a.test/"));
    }
}

TEST(MediaStream, CompressedSectionsGiveThePlainRecords)
{
    const QByteArray plain = fixture("records.bin");
    // The plain data has to be larger than two output buffers, so that decoding needs more than
    // two rounds.
    ASSERT_GT(plain.size(), 2 * MediaZip::kOutBytes);
    // Raw and gzip framing share selector 0x41, so the decoder has to tell them apart from the
    // data. Selectors 0x00 and 0x7A pass the data through unchanged.
    expectSectionGivesThePlainRecords(0x41, deflated(plain, -15));
    expectSectionGivesThePlainRecords(0x41, deflated(plain, 15 + 16));
    expectSectionGivesThePlainRecords(0x42, fixture("records.lzma"));
    expectSectionGivesThePlainRecords(0x00, plain);
    expectSectionGivesThePlainRecords(0x7A, plain);
}

TEST(MediaStream, AnItemAfterTheDataItemDoesNotFeedItAgain)
{
    const QByteArray inner = kExample;
    const QByteArray section = record(6, item(1, bytes({0, 0})) + item(2, inner) + item(3, "tail"));
    RecordingOwner owner;
    MediaStreamParser parser(&owner);
    // 6 + 7 + 5 + 13 = 31 bytes reach the end of the data item. The tail item's 9 bytes follow as
    // 3, 2 and 4; feeding the data again on one of these arrivals would give a second inner
    // record.
    const int dataEnd = 6 + 7 + 5 + inner.size();
    // The data item completes in one step, the next item arrives in others.
    feedInPieces(parser, section, {dataEnd, 3, 2, section.size() - dataEnd - 5});
    std::vector<std::shared_ptr<MediaInfo>> records;
    for (const auto& r : owner.complete) {
        if (r->type() != 6)
            records.push_back(r);
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(itemsOf(*records[0]), QStringList {"1:AB"});
}

TEST(MediaStream, ASectionWithoutCodecItemCopiesItsData)
{
    const QByteArray section = record(6, item(2, kExample));
    RecordingOwner owner;
    MediaStreamParser parser(&owner);
    parser.append(section.constData(), section.size());
    // The inner record is delivered before the section that contains it.
    ASSERT_EQ(owner.complete.size(), 2u);
    EXPECT_EQ(owner.complete[0]->type(), 1);
    EXPECT_EQ(owner.complete[1]->type(), 6);
}

TEST(MediaStream, CorruptCompressedDataDeliversNoInnerRecords)
{
    // Bytes of FF are not valid deflate data, because the first block would have the reserved type
    // 3.
    const QByteArray section = record(6, item(1, bytes({0, 0x41})) + item(2, QByteArray(64, char(0xFF))));
    RecordingOwner owner;
    MediaStreamParser parser(&owner);
    parser.append(section.constData(), section.size());
    ASSERT_EQ(owner.complete.size(), 1u);
    EXPECT_EQ(owner.complete[0]->type(), 6);
}

} // namespace
