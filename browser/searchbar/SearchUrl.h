#pragma once
#include <QString>
#include <optional>

// The query as it goes into an engine's address: percent escapes decoded
// first (as UTF-8), then every byte of the UTF-8 text but A-Z a-z 0-9
// "-" "." "_" "~" escaped, so "&", "+", "#" and "=" cannot add parameters.
// None when an escape is broken, the decoded bytes are no UTF-8, or
// nothing is left.
std::optional<QString> encodeSearchQuery(const QString& query);
// Every "%s" of the template replaced by the encoded query.
std::optional<QString> buildSearchUrl(const QString& hrefTemplate, const QString& query);
