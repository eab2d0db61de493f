#pragma once

// Told when the current language changes. Every live object of this kind is
// registered: the constructor adds it to the observer set, the destructor removes it.
class ILanguageNotify {
public:
    virtual void onLanguageChanged() = 0;
    virtual ~ILanguageNotify();

protected:
    ILanguageNotify();
    // The service leaves the set while it loads its first language.
    void leaveObserverSet();
    void joinObserverSet();
    // Every registered observer, in address order.
    static void notifyAll();
};
