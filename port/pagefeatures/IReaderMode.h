#pragma once
#include <QPoint>
#include <QString>

class CWebView;

// The reader mode of a window's shown document as the engine window uses it:
// the own page features register the one reader (none: the reader flag is
// only kept). Engine thread.
class IReaderMode {
public:
    virtual ~IReaderMode() = default;
    // The shown document is read in reader mode.
    virtual bool isActive(const CWebView& window) const = 0;
    // Enters (when the document allows it) or leaves reader mode.
    virtual void setActive(CWebView& window, bool on) = 0;
    // The address of the page being read; empty outside reader mode.
    virtual QString currentURL(const CWebView& window) const = 0;
    // The shell moved the window's view.
    virtual void viewScrolled(CWebView& window) { (void)window; }
    // The user tapped the page at a point (contents units), after the page
    // had the click.
    virtual void tapped(CWebView& window, const QPoint& point) { (void)window; (void)point; }

    // Returns the previous reader.
    static IReaderMode* setReader(IReaderMode* reader);
    static IReaderMode* reader();
};
