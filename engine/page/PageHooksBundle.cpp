/*
 * Builds the one hook script from a template and the registered modules, and routes what that
 * script reports back to C++ handlers. Constructing a bundle gives the page's injector the script
 * and a factory that makes a bridge per document. A bridge passes its frame and generation to
 * dispatch(), which checks both, then the kind and its arguments, before the handler runs. The
 * kind, module and script tables are shared by all pages.
 */
#include "engine/page/PageHooksBundle.h"

#include "engine/page/FrameRecord.h"
#include "engine/page/PageHooksScript.h"
#include "engine/page/PageScriptInjector.h"

#include <QMap>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>

namespace {
struct Kind {
    QVector<int> types;
    PageHooksBundle::Handler handler;
};

QHash<QString, Kind>& kinds()
{
    static auto* table = new QHash<QString, Kind>;
    return *table;
}

// A sorted map, so modules enter the script in name order, whatever order they were registered in.
QMap<QString, QString>& modules()
{
    static auto* table = new QMap<QString, QString>;
    return *table;
}

// The script as last built: every page shares its text. Empty once a module changes.
QString& builtScript()
{
    static auto* script = new QString;
    return *script;
}

bool argumentsFit(const QVector<int>& types, const QVariantList& args)
{
    if (args.size() != types.size())
        return false;
    for (int i = 0; i < types.size(); ++i) {
        const QVariant& arg = args.at(i);
        const int type = arg.userType();
        if (types.at(i) == QMetaType::Int) {
            // Script numbers arrive as doubles.
            bool whole = false;
            const double value = arg.toDouble(&whole);
            if ((type != QMetaType::Double && type != QMetaType::Int) || !whole || value != double(int(value)))
                return false;
        } else if (type != types.at(i)) {
            return false;
        }
    }
    return true;
}
}

void PageHooksBundle::registerReport(const QString& kind, QVector<int> argumentTypes, Handler handler)
{
    if (handler)
        kinds().insert(kind, Kind { std::move(argumentTypes), std::move(handler) });
    else
        kinds().remove(kind);
}

void PageHooksBundle::setModule(const QString& name, const QString& source)
{
    if (source.isEmpty())
        modules().remove(name);
    else
        modules().insert(name, source);
    // Forces a rebuild at the next script() call. Bundles already constructed have handed their
    // text to the injector and keep it.
    builtScript().clear();
}

QString PageHooksBundle::script()
{
    QString& source = builtScript();
    if (!source.isEmpty())
        return source;
    QString body;
    // The function wrapper keeps a module's var declarations out of the other modules, and the
    // newline before the closing brace stops a trailing line comment from swallowing it.
    for (const QString& module : modules())
        body += QStringLiteral("(function () {\n") + module + QStringLiteral("\n})();\n");
    source = QString::fromUtf8(kPageHooksScript);
    source.replace(QStringLiteral("/*MODULES*/"), body);
    return source;
}

PageHooksBundle::PageHooksBundle(QWebPage& page, PageScriptInjector& scripts)
    : QObject(&page)
{
    scripts.setFrameBridgeFactory(bridgeName(), [](QWebFrame* frame) -> QObject* {
        // The bridge goes with its frame; each document gets a new one.
        if (frame->parentFrame())
            FrameRecords::instance().commitIfProvisional(frame);
        // Read after the possible commit above: a bridge stamped with the previous generation
        // would have its reports refused once the new document became current.
        return new PageHooksBridge(frame, FrameRecords::instance().generation(frame));
    });
    // The first part: page hooks must see the page before anything else.
    scripts.setScriptPart(QStringLiteral(" hooks"), script());
}

bool PageHooksBundle::dispatch(QWebFrame* frame, uint64_t generation, const QString& kind, const QVariantList& args)
{
    // A bridge whose frame was destroyed passes null here, through its QPointer.
    if (!frame || FrameRecords::instance().generation(frame) != generation)
        return false;
    auto it = kinds().constFind(kind);
    if (it == kinds().constEnd() || !argumentsFit(it->types, args))
        return false;
    // Runs a copy, so a handler that replaces or removes its own kind does not destroy the
    // function being executed.
    const Handler handler = it->handler;
    handler(frame, args);
    return true;
}

PageHooksBridge::PageHooksBridge(QWebFrame* frame, uint64_t generation)
    : QObject(frame)
    , m_frame(frame)
    , m_generation(generation)
{
}

void PageHooksBridge::report(const QString& kind, const QVariantList& args)
{
    PageHooksBundle::dispatch(m_frame.data(), m_generation, kind, args);
}

void PageHooksBridge::reportElement(const QString& kind, const QWebElement& element, const QVariantList& args)
{
    // The element takes index 0, so a kind reported this way must register the QWebElement type
    // first and is matched against one argument more than args holds.
    QVariantList all { QVariant::fromValue(element) };
    all += args;
    PageHooksBundle::dispatch(m_frame.data(), m_generation, kind, all);
}
