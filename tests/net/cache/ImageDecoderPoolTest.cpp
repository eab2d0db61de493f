/*
 * Checks a decoder pool that takes batches of encoded images and hands each batch to its listener
 * as a map from key to decoded image. addRequest only queues; a batch is decoded and delivered
 * later, one per firing, on the thread that owns the pool. The tests drive that step through
 * decodeNext or fire() and then read what the Listener objects recorded.
 */
#include "net/cache/ImageDecoderPool.h"
#include "tests/support/Pictures.h"
#include "platform/core/ThreadUtil.h"
#include "tests/net/cache/CacheTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <vector>

using namespace cachetest;

namespace {

QByteArray png(QColor colour, int side)
{
    return testsupport::onePng(colour, side);
}

struct Listener : IImageDecoderListener {
    std::vector<QHash<QString, QImage>> batches;
    std::vector<int>* order = nullptr;
    int id = 0;
    pid_t thread = 0;
    void imagesDecoded(QHash<QString, QImage>& images) override
    {
        // A copy is needed because the map comes by reference and the pool reuses it for the next
        // batch.
        batches.push_back(images);
        thread = platform::currentThreadTid();
        if (order)
            order->push_back(id);
    }
};

// Takes plain pairs because an initializer_list gives only const access to its elements, so a
// unique_ptr could not be moved out of it. Order and repeated keys are kept.
std::vector<std::unique_ptr<ImageDecodeItem>> items(std::initializer_list<std::pair<const char*, QByteArray>> list)
{
    std::vector<std::unique_ptr<ImageDecodeItem>> out;
    for (const auto& [key, data] : list)
        out.push_back(std::make_unique<ImageDecodeItem>(ImageDecodeItem {QLatin1String(key), data}));
    return out;
}

using ImageDecoderPoolTest = CacheTest;
} // namespace

TEST_F(ImageDecoderPoolTest, BatchesFireInOrderOnePerFiringOnTheOwnersThread)
{
    ImageDecoderPool pool;
    std::vector<int> order;
    Listener first, second;
    first.order = second.order = &order;
    first.id = 1;
    second.id = 2;
    auto a = items({{"red", png(Qt::red, 4)}, {"blue", png(Qt::blue, 8)}});
    auto b = items({{"green", png(Qt::green, 2)}});
    ASSERT_TRUE(pool.addRequest(a, &first));
    ASSERT_TRUE(pool.addRequest(b, &second));
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(order.empty()) << "nothing is decoded inside addRequest";

    // One direct call handles the first request only; the second still waits for its own firing.
    pool.decodeNext(nullptr);
    EXPECT_EQ(order, std::vector<int>({1}));
    fire();
    EXPECT_EQ(order, (std::vector<int> {1, 2}));
    ASSERT_EQ(first.batches.size(), 1u);
    EXPECT_EQ(first.batches[0].size(), 2);
    EXPECT_EQ(first.batches[0].value(QStringLiteral("blue")).width(), 8);
    EXPECT_EQ(first.batches[0].value(QStringLiteral("red")).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(second.batches[0].size(), 1) << "the map is emptied between batches";
    EXPECT_EQ(second.thread, platform::currentThreadTid());
}

TEST_F(ImageDecoderPoolTest, UndecodableItemsAndDuplicateKeys)
{
    ImageDecoderPool pool;
    Listener broken, twice;
    auto bad = items({{"junk", QByteArray("not an image")}, {"empty", QByteArray()}});
    auto dup = items({{"icon", png(Qt::red, 4)}, {"icon", png(Qt::blue, 6)}});
    ASSERT_TRUE(pool.addRequest(bad, &broken));
    ASSERT_TRUE(pool.addRequest(dup, &twice));
    fire();
    // A batch in which nothing decodes still reaches its listener, once and with an empty map.
    ASSERT_EQ(broken.batches.size(), 1u);
    EXPECT_TRUE(broken.batches[0].isEmpty());
    ASSERT_EQ(twice.batches.size(), 1u);
    // Both icons decode; the later one replaces the earlier under the shared key, hence width 6
    // and not 4.
    EXPECT_EQ(twice.batches[0].value(QStringLiteral("icon")).width(), 6);

    std::vector<std::unique_ptr<ImageDecodeItem>> none;
    EXPECT_FALSE(pool.addRequest(none, &broken));
    auto some = items({{"x", png(Qt::red, 1)}});
    EXPECT_FALSE(pool.addRequest(some, nullptr));
    EXPECT_EQ(some.size(), 1u) << "nothing taken";
    EXPECT_EQ(pool.pendingRequests(), 0u);
}
