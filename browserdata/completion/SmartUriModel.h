#pragma once
#include "browserdata/completion/SmartUriItem.h"

#include <QString>
#include <vector>

class SmartUriData;
class SmartUriDataProvider;

// Turns the text typed in the address bar into at most 12 suggestions:
// recorded addresses that begin with it, then those whose part after the
// first "." does, then generated domain completions and common sites.
class SmartUriModel {
public:
    static constexpr int kMaxSuggestions = 12;

    // The provider is not owned.
    explicit SmartUriModel(SmartUriDataProvider* provider);
    SmartUriModel(SmartUriDataProvider* provider, const SmartUriData& data);

    // Fills result (passed empty) with the suggestions for typed.
    void completeInputUrl(const QString& typed, std::vector<SmartUriItem>& result);

    // "http://" (case-sensitive) dropped, then everything from the first "/".
    static QString displayForm(const QString& url);

private:
    int recordedMatchLimit(const QString& input, std::vector<SmartUriItem>& result) const;
    void addRecordedMatches(const QString& input, int limit, std::vector<SmartUriItem>& result);
    void completeDomain(const QString& input);
    void completeAfterFinalDot(const QString& input);
    void completeAfterDotAndLetter(const QString& input);
    void appendGenerated(const QString& url);
    void insertGeneratedByLength(const QString& url);
    bool isPrefix(const QString& text) const;

    SmartUriDataProvider* m_provider;
    std::vector<SmartUriItem> m_typedCopy;
    std::vector<SmartUriItem> m_secondary;
    const SmartUriData& m_data;
};
