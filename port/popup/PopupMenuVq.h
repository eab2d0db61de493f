#pragma once
#include <QFont>
#include <QRect>
#include "port/window/WindowCommands.h"
#include <QtWebKit/qwebkitplatformplugin.h>
#include <vector>

class CWebView;


// A select list's popup on the engine side: it draws nothing, posts a copy
// of the list to the shell (window command 13) and hands the shell's choice
// (engine command 41) back to the list. Engine thread only. Built without
// RTTI (its base's type information is not exported) and without a meta
// object of its own (the signals are its base's).
class PopupMenuVq : public QWebSelectMethod {
public:
    PopupMenuVq();
    ~PopupMenuVq() override;

    void show(const QWebSelectData& data) override;
    void hide() override;
    void setGeometry(const QRect& rect) override { m_element = rect; }
    void setFont(const QFont& font) override { m_font = font; }

    // The shell's choice: selects the row and fires the list's change.
    void choose(int index);
    // False, changing nothing, for a row out of range, the focused one or a
    // disabled one.
    bool setFocusedIndex(int index);
    int focusedIndex() const { return m_focused; }
    int id() const { return m_id; }
    QString itemText(int index) const;
    int listSize() const { return int(m_rows.size()); }

    // The live popup of an id, or null.
    static PopupMenuVq* forId(int id);
    // Registers the maker with the engine's platform plug-in.
    static void install();

private:
    void postRepaint();
    bool scrollToRevealFocused();

    int m_id;
    CWebView* m_window = nullptr;
    QRect m_element;
    QFont m_font;
    std::vector<PopupRow> m_rows;
    QRect m_rect;
    int m_itemHeight = 0;
    int m_scrollOffset = 0;
    int m_focused = 0;
    bool m_scrollbar = false;
    bool m_shown = false;
};
