#pragma once

// Told when the current theme changes. Every live object of this kind is
// registered: the constructor adds it to the observer set, the destructor removes it.
class ISkinNotify {
public:
    virtual void onSkinChanged() = 0;
    virtual ~ISkinNotify();

protected:
    ISkinNotify();
    void leaveObserverSet();
    void joinObserverSet();
    static void notifyAll();
};
