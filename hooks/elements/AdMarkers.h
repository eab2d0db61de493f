#pragma once
#include <QString>
#include <optional>

// Marked comments of the maker's pages become advertisement frames:
// "VQAD[v=<version>;ad=<id>]" (marker in any case). A document inserts at most
// the process's limit of frames; the limit is 0 until the server sends one.
namespace AdMarkers {

struct Marker {
    QString version;
    QString adId;
};
// None unless the text begins with the marker and holds "v=", ";", "ad="
// and "]". A value whose end comes before its key runs to the end of the text.
std::optional<Marker> parse(const QString& commentText);

// Builds the request address of an advertisement (a later part fills it).
class IRequestBuilder {
public:
    virtual ~IRequestBuilder() = default;
    virtual QString buildAdRequestUrl(const QString& version, const QString& adId) const = 0;
};
void setRequestBuilder(const IRequestBuilder* builder);

void setFrameLimit(int limit);
int frameLimit();

// The address of the frame a comment becomes in a document that has
// inserted `inserted` frames so far; empty for none.
QString frameAddress(const QString& commentText, int inserted);

} // namespace AdMarkers
