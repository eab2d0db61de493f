/*
 * Builds the address suggestions for one typed text. completeInputUrl() normalizes the text, then
 * addRecordedMatches() puts direct matches into the result and weaker ones into m_secondary, to
 * which completeDomain() adds generated names. The secondary list is then merged behind the direct
 * matches, and common sites fill what room is left. m_secondary is shared working state that must
 * be empty between calls.
 */
#include "browserdata/completion/SmartUriModel.h"

#include "browserdata/completion/SmartUriData.h"
#include "browserdata/completion/SmartUriDataProvider.h"

#include <algorithm>

namespace {

const QLatin1String kHttp("http://");

bool holds(const std::vector<SmartUriItem>& list, const QString& url)
{
    return std::any_of(list.begin(), list.end(), [&](const SmartUriItem& item) { return item.url == url; });
}

// Before the first item whose url is strictly longer; equal lengths keep
// their arrival order.
void insertByLength(std::vector<SmartUriItem>& list, SmartUriItem item)
{
    // Into lengths 8 and 12, a new item of length 8 goes between the two.
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const SmartUriItem& other) { return other.url.size() > item.url.size(); });
    list.insert(at, std::move(item));
}

bool endsWithAny(const QString& text, const QStringList& suffixes)
{
    return std::any_of(suffixes.begin(), suffixes.end(), [&](const QString& suffix) { return text.endsWith(suffix); });
}

} // namespace

SmartUriModel::SmartUriModel(SmartUriDataProvider* provider)
    : SmartUriModel(provider, SmartUriData::instance())
{
}

// The tables are held by reference, so data must outlive the model.
SmartUriModel::SmartUriModel(SmartUriDataProvider* provider, const SmartUriData& data)
    : m_provider(provider)
    , m_data(data)
{
}

QString SmartUriModel::displayForm(const QString& url)
{
    QString form = url.startsWith(kHttp) ? url.mid(kHttp.size()) : url;
    const int slash = form.indexOf(QLatin1Char('/'));
    return slash < 0 ? form : form.left(slash);
}

bool SmartUriModel::isPrefix(const QString& text) const
{
    return m_data.prefixes().contains(text);
}

void SmartUriModel::completeInputUrl(const QString& typed, std::vector<SmartUriItem>& result)
{
    // Lower-casing comes first, so a scheme typed in capitals is removed too.
    QString input = typed.trimmed().toLower();
    if (input.startsWith(kHttp))
        input = input.mid(kHttp.size());

    // Nothing typed, or only the scheme, offers the first 12 typed addresses and generates
    // nothing.
    if (input.isEmpty()) {
        m_typedCopy = m_provider ? m_provider->candidates(SmartUriDataProvider::TypedAddresses) : std::vector<SmartUriItem>();
        const size_t count = std::min(m_typedCopy.size(), size_t(kMaxSuggestions));
        result.insert(result.end(), m_typedCopy.begin(), m_typedCopy.begin() + ptrdiff_t(count));
        return;
    }

    const int limit = recordedMatchLimit(input, result);
    addRecordedMatches(input, limit, result);
    completeDomain(input);

    for (SmartUriItem& item : m_secondary) {
        if (int(result.size()) >= kMaxSuggestions)
            break;
        // The two lists were checked for duplicates separately, so an address may be in both.
        if (!holds(result, item.url))
            result.push_back(std::move(item));
    }
    // Runs even when the loop stopped at a full result; leftovers would turn up in the suggestions
    // for the next text.
    m_secondary.clear();

    if (int(result.size()) >= kMaxSuggestions)
        return;
    for (const QString& site : m_data.commonSites()) {
        for (const QString& prefix : m_data.prefixes()) {
            const QString url = prefix + site;
            // The text may match in the middle of a site, unlike the recorded matches, which must
            // begin with it at the start or after the first dot.
            if (url.contains(input, Qt::CaseInsensitive) && !holds(result, url)) {
                result.push_back({url, displayForm(url)});
                if (int(result.size()) >= kMaxSuggestions)
                    return;
            }
        }
    }
}

// One or two letters put the prefixes they begin first; the limit leaves
// room for the prefixes.
int SmartUriModel::recordedMatchLimit(const QString& input, std::vector<SmartUriItem>& result) const
{
    const int n = input.size();
    if (n <= 2) {
        int placed = 0;
        for (const QString& prefix : m_data.prefixes()) {
            if (prefix.startsWith(input, Qt::CaseInsensitive)) {
                result.push_back({prefix, displayForm(prefix)});
                ++placed;
            }
        }
        return kMaxSuggestions - placed;
    }
    if (!input.endsWith(QLatin1Char('.')))
        return kMaxSuggestions;
    if ((n == 4 || n == 5) && isPrefix(input))
        return kMaxSuggestions;
    return kMaxSuggestions - m_data.prefixCount();
}

void SmartUriModel::addRecordedMatches(const QString& input, int limit, std::vector<SmartUriItem>& result)
{
    if (!m_provider)
        return;
    const int n = input.size();
    // A copy, because the provider reuses its list.
    const std::vector<SmartUriItem> candidates = m_provider->candidates(SmartUriDataProvider::All);
    // Oldest first: typed addresses, then bookmarks, then the history.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        QString url = it->url.trimmed();
        if (url.startsWith(kHttp, Qt::CaseInsensitive))
            url = url.mid(kHttp.size());
        // Removing the scheme and one final slash lets variants of the same address count as
        // duplicates.
        if (url.endsWith(QLatin1Char('/')))
            url.chop(1);
        bool added = false;
        if (url.size() >= n && url.left(n) == input) {
            if (!holds(result, url)) {
                insertByLength(result, {url, it->title});
                added = true;
            }
        } else if (url.size() >= 5 && url.contains(QLatin1Char('.'))) {
            const QString afterDot = url.mid(url.indexOf(QLatin1Char('.')) + 1);
            if (afterDot.size() > n && afterDot.left(n) == input && !holds(m_secondary, url)) {
                insertByLength(m_secondary, {url, it->title});
                added = true;
            }
        }
        // Only the direct matches, with prefixes already placed, count towards the limit;
        // secondary ones do not.
        if (added && int(result.size()) >= limit)
            break;
    }
}

void SmartUriModel::appendGenerated(const QString& url)
{
    // Generated names keep the order of the calls, behind the recorded secondary matches. That
    // order decides which ones survive when the merge reaches 12.
    if (!holds(m_secondary, url))
        m_secondary.push_back({url, displayForm(url)});
}

void SmartUriModel::insertGeneratedByLength(const QString& url)
{
    if (!holds(m_secondary, url))
        insertByLength(m_secondary, {url, displayForm(url)});
}

void SmartUriModel::completeDomain(const QString& input)
{
    // Only a final dot, or a dot and one character, generates names; "name.co" gets none.
    if (input.endsWith(QLatin1Char('.')))
        completeAfterFinalDot(input);
    else if (input.size() >= 2 && input.at(input.size() - 2) == QLatin1Char('.'))
        completeAfterDotAndLetter(input);
}

// "name." offers the name with the configured endings.
void SmartUriModel::completeAfterFinalDot(const QString& input)
{
    const QString q = input.chopped(1);
    const QString& country = m_data.countryCode();
    for (const QString& suffix : m_data.longSuffixes()) {
        // ".com.hk" completes a name already ending in ".com".
        const int second = suffix.indexOf(QLatin1Char('.'), 1);
        // For ".com.hk" the second dot is at 4, so "name.com" ends with the first part ".com" and
        // gains ".hk". An ending with a single dot gives -1 and is passed over.
        if (second > 0 && q.endsWith(suffix.left(second)))
            appendGenerated(q + suffix.mid(second));
    }
    if (q.endsWith(country, Qt::CaseInsensitive))
        return;
    if (q.endsWith(QLatin1String(".com"), Qt::CaseInsensitive) || q.endsWith(QLatin1String(".net"), Qt::CaseInsensitive)
        || q.endsWith(QLatin1String(".org"), Qt::CaseInsensitive)) {
        // With the default country code, "name.com." offers "name.com.cn" and stops there.
        appendGenerated(q + country);
        return;
    }
    if (endsWithAny(q, m_data.shortSuffixes())) {
        insertGeneratedByLength(q + country);
        return;
    }
    if (endsWithAny(q, m_data.longSuffixes()) || isPrefix(input))
        return;
    // Only a name without a known ending gets here. "name." gives, in this order, "name.com",
    // "name.com.cn", "name.cn", "name.net" and "name.org", then the configured endings.
    appendGenerated(q + QLatin1String(".com"));
    appendGenerated(q + QLatin1String(".com") + country);
    appendGenerated(q + country);
    if (q.endsWith(QLatin1Char('u')) && !q.endsWith(QLatin1String(".edu")))
        appendGenerated(q + m_data.eduSuffix());
    appendGenerated(q + QLatin1String(".net"));
    appendGenerated(q + QLatin1String(".org"));
    for (const QString& suffix : m_data.shortSuffixes()) {
        if (!q.endsWith(suffix))
            appendGenerated(q + suffix);
    }
    for (const QString& suffix : m_data.longSuffixes()) {
        if (!q.endsWith(suffix))
            appendGenerated(q + suffix);
    }
}

// "name.c" offers the endings that begin with that letter.
void SmartUriModel::completeAfterDotAndLetter(const QString& input)
{
    if (isPrefix(input.chopped(1)))
        return;
    const QString q = input.chopped(2);
    const QChar c = input.back();
    const QString& country = m_data.countryCode();
    if (c == QLatin1Char('c')) {
        appendGenerated(q + QLatin1String(".com"));
        appendGenerated(q + QLatin1String(".com") + country);
    } else if (c == QLatin1Char('e')) {
        // The character before the dot must be "u" with at least one more before it: "abcu.e"
        // offers "abcu.edu.cn".
        if (input.size() >= 4 && input.at(input.size() - 3) == QLatin1Char('u'))
            appendGenerated(q + QLatin1String(".edu") + country);
    } else if (c == QLatin1Char('n')) {
        appendGenerated(q + QLatin1String(".net"));
    } else if (c == QLatin1Char('o')) {
        appendGenerated(q + QLatin1String(".org"));
    }
    // Index 1 is the character after the ending's dot, so "name.c" also offers "name.cn". The size
    // check keeps the index in range, and repeats are dropped by appendGenerated().
    if (country.size() >= 2 && country.at(1) == c)
        appendGenerated(q + country);
    for (const QStringList* suffixes : {&m_data.shortSuffixes(), &m_data.longSuffixes()}) {
        for (const QString& suffix : *suffixes) {
            if (suffix.size() >= 2 && suffix.at(1) == c)
                appendGenerated(q + suffix);
        }
    }
}
