#pragma once
#include <QHash>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebElement>
#include <deque>
#include <optional>
#include <vector>

class PluginFactoryVq;
class QWebFrame;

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
        const PluginFactoryVq* plugins = nullptr; // what the page's plug-in code reports
        QStringList tinyImageHostSuffixes;
        QStringList tinyImageHostPrefixes;
        // The main document's links whose page is read ahead, and whether
        // it has loaded.
        QList<QWebElement> readAheadLinks;
        bool readAheadLoaded = false;
    };

    // Runs over the frame and its child frames.
    void run(QWebFrame& frame, const Inputs& inputs);
    // Gives back every value an earlier run replaced.
    void restore();
    size_t writtenCount() const { return m_saved.size(); }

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
    };
    static bool isClickedLink(const QWebElement& element, bool link, const FrameState& frame);
    static bool isLinkElement(const QWebElement& element, const QString& tag);
    void collectFrame(QWebFrame& frame, const Inputs& inputs, std::deque<Write>& out);
    void collect(const QWebElement& element, const Context& parent, const FrameState& frame, std::deque<Write>& out);

    void apply(std::deque<Write>& writes);
    const QString& colourValue(QRgb colour);

    std::vector<Write> m_saved; // the page's values, in the order replaced
    QHash<QRgb, QString> m_colourValues;
};
