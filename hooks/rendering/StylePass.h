#pragma once
#include <QHash>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebElement>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class AttributeNames;
class PluginFactoryVq;
class QWebFrame;
class StyleReadFilter;

// The style corrections that need an element's computed style: overlays
// hidden, fixed bars kept in the flow, the author's underlines (link
// underline setting 0), text colours with the night skin or with images off,
// tiny images on the maker's image hosts, links the user clicked on the page. Computed values are read, then
// written back as important inline values (they beat the author's important
// rules and need no scripts). Each run first gives the page its own inline
// values back, so a rule that no longer applies leaves nothing behind.
// Engine thread only.
class StylePass {
public:
    struct Inputs {
        int linkUnderline = 0;
        bool night = false;
        bool imagesOff = false;     // automatic image loading is off
        bool internalPage = false;  // the document is one of the browser's own
        bool pluginsOff = false;
        bool scriptsOff = false;
        const PluginFactoryVq* plugins = nullptr; // what the page's plug-in code reports
        QStringList tinyImageHostSuffixes;
        QStringList tinyImageHostPrefixes;
        // The main document's links whose page is read ahead, and whether
        // it has loaded.
        QList<QWebElement> readAheadLinks;
        bool readAheadLoaded = false;
        // The page's user style sheet: its rules count among those that can
        // give an element the values the pass reads (read anew each time, so
        // no reason to start again); none when its text is not known.
        std::optional<QString> userStyleSheet = QString();
    };

    // Runs over the frame and its child frames.
    void run(QWebFrame& frame, const Inputs& inputs);
    // Goes on from the last run over the elements the parser added since, so
    // that their values are written while the page loads (a write to a laid
    // out fixed element after the load lays the whole document out again).
    // An element's values are written once it has a next sibling or an
    // ancestor has one (what follows it can no longer change them), or when
    // the document is complete. False when going on cannot give what a run
    // from scratch would, and never will for this document: it has scripts
    // or frames, style sheets came after the run, the parser moved elements
    // the pass has seen, the inputs changed, or text colours are set (the
    // night skin, images off, clicked links). Main frame only.
    bool extend(QWebFrame& frame, const Inputs& inputs, bool complete);
    // Elements below the main frame's root the last run and its extensions covered.
    int coveredElements() const { return m_walk.elements; }
    // Gives back every value an earlier run replaced.
    void restore();
    size_t writtenCount() const { return m_saved.size(); }
    // Elements whose z-index the last run or extension read (every element
    // where the style sheets could not tell which can have one).
    int readElements() const { return m_readElements; }

    // "rgb(r, g, b)" or "rgba(r, g, b, a)" as AARRGGBB; "transparent" is 0.
    static std::optional<QRgb> parseCssColour(const QString& text);

    // A value the pass sets (with its " !important"), or one it saved.
    struct Write {
        QWebElement element;
        QString property;
        QString value;
    };

private:
    struct Context {
        QRgb background = 0xFFFFFFFFu;
        bool clickableBlock = false;
        bool unclickedLink = false; // inside a link not clicked on this page
    };
    struct FrameState {
        const Inputs* inputs = nullptr;
        QRgb link = 0;
        QRgb visited = 0;
        int localPage = 0;
        bool tinyImageHost = false;
        QString address;
        QUrl base;
        bool clickedLinks = false; // links were recorded under this address
        // Which elements the z-index and underline are read of; made anew for
        // each run and extension, and no part of the state compared.
        std::shared_ptr<const StyleReadFilter> reads;
    };
    // One element on the path from the document to the last element walked.
    struct Level {
        QWebElement element;
        Context here;           // for its children
        QWebElement last;       // the last child walked
        bool closed = false;    // the parser has gone past it
        bool written = false;   // its values are written
        bool descend = true;    // its children are walked
        // Its values while not written; made only for such a level.
        std::unique_ptr<std::deque<Write>> held;
    };
    // The main frame's walk, kept between a run and its extensions.
    struct Walk {
        bool valid = false;
        FrameState frame;
        Inputs inputs;
        std::vector<Level> path; // from the root element down
        int elements = 0;
    };
    static bool writesColours(const Inputs& inputs, const FrameState& frame);
    static bool sameInputs(const Inputs& a, const Inputs& b);
    static bool sameFrameState(const FrameState& a, const FrameState& b);
    FrameState frameState(QWebFrame& frame, const Inputs& inputs) const;
    // False when the element rules going on out (scripts, handlers, sheets, frames).
    static bool allowsGoingOn(const QString& tag, const AttributeNames& names, bool sheets, bool scriptsOff);
    // Walks on in document order from the path kept; false when going on is
    // ruled out. An element's values are written once it is closed, or at
    // once with writeAll; complete closes every element. Style sheets are
    // allowed only in the first walk.
    bool walkOn(const QWebElement& root, bool writeAll, bool complete, bool sheets, std::deque<Write>& out);
    static bool isClickedLink(const QWebElement& element, bool link, const FrameState& frame);
    static bool isLinkElement(const QWebElement& element, const QString& tag);
    void collectFrame(QWebFrame& frame, const Inputs& inputs, std::deque<Write>& out);
    void collect(const QWebElement& element, const Context& parent, const FrameState& frame, std::deque<Write>& out);
    // The element's own values; the context of its children, none when they are skipped.
    std::optional<Context> visit(const QWebElement& element, const QString& tag, const AttributeNames& names, const Context& parent,
        const FrameState& frame, std::deque<Write>& out);

    void apply(std::deque<Write>& writes);
    const QString& colourValue(QRgb colour);

    std::vector<Write> m_saved; // the page's values, in the order replaced
    QHash<QRgb, QString> m_colourValues;
    Walk m_walk;
    int m_readElements = 0;
};
