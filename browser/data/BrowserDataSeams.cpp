/*
 * Holds the process-wide points where the browser data plugs itself in, each with an answer for
 * the time before anything registers. The pointers are not owned, so a registered object must be
 * unregistered before it is destroyed.
 */
#include "browser/data/ISearchEngines.h"
#include "browser/data/IAddressCompletion.h"
#include "browser/data/ServiceHooks.h"

namespace {
IAddressCompletion* g_completion = nullptr;
}

IAddressCompletion* IAddressCompletion::standard()
{
    return g_completion;
}

void IAddressCompletion::setStandard(IAddressCompletion* completion)
{
    g_completion = completion;
}

IAddressCompletion::CellMaker& IAddressCompletion::cellMaker()
{
    static CellMaker maker;
    return maker;
}

platform::RefPtr<ui::TableViewCell> IAddressCompletion::makeCell(const QString& title, const QString& url, platform::RefPtr<ui::Image> icon)
{
    // Tested first, as calling an empty std::function throws.
    if (cellMaker())
        return cellMaker()(title, url, icon);
    auto cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Subtitle, QStringLiteral("Cell"));
    cell->textLabel()->setText(title);
    cell->detailTextLabel()->setText(url);
    cell->imageView()->setImage(icon);
    return cell;
}

std::function<void()>& ServiceHooks::checkResUpdate()
{
    static std::function<void()> hook;
    return hook;
}

namespace {
ISearchEngines* s_searchEngines = nullptr;
} // namespace

ISearchEngines& ISearchEngines::standard()
{
    // A plain base object answers with zero engines, so callers need no null test, unlike with
    // IAddressCompletion::standard.
    static ISearchEngines none;
    return s_searchEngines ? *s_searchEngines : none;
}

void ISearchEngines::setStandard(ISearchEngines* engines) { s_searchEngines = engines; }
