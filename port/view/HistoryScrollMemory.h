#pragma once
#include <QObject>

class CWebView;
class QWebHistoryItem;
class WebPageVq;

// The page's scroll position kept in its history item: the engine's frame
// view spans the whole contents and never scrolls, so the position it saves
// when a page is left is always the origin. The shell's position is saved
// instead, and a back or forward step shows the page where it was left.
// Engine thread only.
class HistoryScrollMemory : public QObject {
    Q_OBJECT
public:
    HistoryScrollMemory(CWebView& window, WebPageVq& page);

    // The next load is a step through the history: its document restores
    // the position saved in its item. A reload or a move inside the page
    // keeps its own.
    void historyStepStarted();

private:
    void save(QWebHistoryItem* item);
    void restore();

    CWebView& m_window;
    WebPageVq& m_page;
    enum class Step { None, Asked, Loading };
    Step m_step = Step::None;
};
