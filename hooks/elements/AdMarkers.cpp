/*
 * Reads the version and ad id out of a comment and has the registered builder make the request
 * address. The limit and the builder are atomics, so one thread can set them while another reads.
 * With their starting values, 0 and null, frameAddress() gives an empty string.
 */
#include "hooks/elements/AdMarkers.h"

#include <atomic>

namespace AdMarkers {

namespace {
std::atomic<int> g_limit { 0 };
std::atomic<const IRequestBuilder*> g_builder { nullptr };

// The key must be in the text, which parse() checks first. "VQAD v=2;ad=77]" gives "2" and "77";
// if the first end mark stands before the value, the rest of the text is taken.
QString valueAfter(const QString& text, const QString& key, QChar end)
{
    const int start = text.indexOf(key) + key.size();
    const int stop = text.indexOf(end);
    return stop < start ? text.mid(start) : text.mid(start, stop - start);
}
} // namespace

std::optional<Marker> parse(const QString& text)
{
    if (!text.startsWith(QLatin1String("VQAD"), Qt::CaseInsensitive))
        return std::nullopt;
    for (const char* part : { "v=", ";", "ad=", "]" }) {
        if (!text.contains(QLatin1String(part)))
            return std::nullopt;
    }
    return Marker { valueAfter(text, QStringLiteral("v="), QLatin1Char(';')), valueAfter(text, QStringLiteral("ad="), QLatin1Char(']')) };
}

void setRequestBuilder(const IRequestBuilder* builder)
{
    // Only the pointer is kept, so the builder must outlive its use here.
    g_builder = builder;
}

void setFrameLimit(int limit)
{
    g_limit = limit;
}

int frameLimit()
{
    return g_limit.load();
}

QString frameAddress(const QString& commentText, int inserted)
{
    if (inserted >= frameLimit())
        return QString();
    const std::optional<Marker> marker = parse(commentText);
    const IRequestBuilder* builder = g_builder.load();
    if (!marker || !builder)
        return QString();
    return builder->buildAdRequestUrl(marker->version, marker->adId);
}

} // namespace AdMarkers
