/*
 * Compares this encoder with the Python peer for each listed class. One loop builds our samples
 * and the arguments for two peer runs, "sample" and "reencode"; a second loop compares the answers
 * by position, so the peer must print one line per class in argument order.
 */
#include "tests/services/proto/MessageSamples.h"
#include "tests/services/proto/VqProtoPeer.h"

#include <gtest/gtest.h>

namespace {

// Both sides fill the same sample from their own field tables; the encodings
// must agree byte for byte, and each side must read the other's back.
TEST(PeerRoundTrip, EveryClassBothDirections)
{
    const auto& classes = allMessageClasses();
    QStringList sampleArgs { "sample" };
    QStringList reencodeArgs { "reencode" };
    std::vector<QByteArray> ours;
    for (const MessageClass& c : classes) {
        auto message = c.create();
        fillSample(*message, c.name);
        ours.push_back(encoded(*message));
        sampleArgs << c.name;
        reencodeArgs << c.name << QString::fromLatin1(ours.back().toHex());
    }
    // A failed run gives a null array, which splits into a single empty entry, so the size checks
    // below catch it.
    const QList<QByteArray> peerSamples = runVqProto(sampleArgs).split('\n');
    const QList<QByteArray> peerReencoded = runVqProto(reencodeArgs).split('\n');
    ASSERT_EQ(peerSamples.size(), int(classes.size())) << "peer failed";
    ASSERT_EQ(peerReencoded.size(), int(classes.size())) << "peer failed";

    for (size_t i = 0; i < classes.size(); ++i) {
        const char* name = classes[i].name;
        const QByteArray peerSample = QByteArray::fromHex(peerSamples[int(i)]);
        EXPECT_EQ(peerSample.toHex().toStdString(), ours[i].toHex().toStdString()) << name;

        // Parsing and writing again must restore the peer's bytes, so a field dropped in parsing
        // shows as a difference.
        auto parsed = classes[i].create();
        ASSERT_TRUE(parsed->parseFromBytes(peerSample.constData(), peerSample.size())) << name;
        EXPECT_EQ(encoded(*parsed).toHex().toStdString(), peerSample.toHex().toStdString()) << name << ": peer to us";
        EXPECT_EQ(peerReencoded[int(i)].toStdString(), ours[i].toHex().toStdString()) << name << ": us to peer";
    }
}

} // namespace
