/*
 * Holds the process-wide rewriters in a multimap keyed by order, from which chain() copies a list.
 */
#include "engine/network/ResponseRewriter.h"

#include <QMultiMap>

namespace {
QMultiMap<int, IResponseRewriter*>& table()
{
    static auto* rewriters = new QMultiMap<int, IResponseRewriter*>;
    return *rewriters;
}
}

void ResponseRewriters::add(int order, IResponseRewriter* rewriter)
{
    // Adding a rewriter again thus moves it to the new order instead of running it twice.
    remove(rewriter);
    if (rewriter)
        table().insert(order, rewriter);
}

void ResponseRewriters::remove(IResponseRewriter* rewriter)
{
    for (auto it = table().begin(); it != table().end();) {
        if (it.value() == rewriter)
            it = table().erase(it);
        else
            ++it;
    }
}

QList<IResponseRewriter*> ResponseRewriters::chain()
{
    return table().values();
}
