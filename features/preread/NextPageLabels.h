#pragma once
#include <QString>
#include <optional>

// The rank of a link text as a next-page label (lower is likelier), or none:
// texts over 10 characters never rank; white space at the ends is stripped
// (a no-break space is kept) and the rest must be one of the fixed labels.
std::optional<int> nextPageRank(const QString& text);
