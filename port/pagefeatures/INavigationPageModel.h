#pragma once
#include <QString>

// The navigation start page's model as the engine window uses it; the
// browser data side registers the one model (none: the edits do nothing).
// Results: negative for a refusal (a full index, a bad index).
class INavigationPageModel {
public:
    virtual ~INavigationPageModel() = default;
    virtual void lock(int index) = 0;
    virtual void unlock(int index) = 0;
    virtual int modify(int index, const QString& url, const QString& title) = 0;
    virtual void remove(int index) = 0;
    virtual int add(int index, const QString& url, const QString& title, bool replace) = 0;
    virtual void clearHistory() = 0;
    // A slot's item for the context menu: false when the slot is empty.
    struct SlotItem {
        QString url;
        QString title;
        int type = 0; // 0 fixed, 1 ranked, other: automatic
    };
    virtual bool slotItem(int index, SlotItem& out) { (void)index; (void)out; return false; }
    virtual void setCurrentSlot(int index) { (void)index; }
    virtual int currentSlot() const { return 0; }
    // A page the user visited has loaded.
    virtual void recordVisit(const QString& url, const QString& title) { (void)url; (void)title; }

    // Engine thread; returns the previous model.
    static INavigationPageModel* setModel(INavigationPageModel* model);
    static INavigationPageModel* model();
};
