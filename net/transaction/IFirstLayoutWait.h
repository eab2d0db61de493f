#pragma once
#include <functional>

class QObject;

// Holds deliveries for a frame whose newly committed document has not been
// laid out yet, registered by the engine port. A large local file waits
// between its turns meanwhile: the first layout then covers the first pieces
// only, and the engine lays a long text block out whole again at the load's
// end anyway, so every piece delivered before that first layout is laid out
// twice. The wait ends once the document is laid out at the shell's zoom, or
// after a short while.
class IFirstLayoutWait {
public:
    // Null until the port registers; engine thread only.
    static IFirstLayoutWait* current();
    static void setCurrent(IFirstLayoutWait* wait);

    // True when the frame (a QWebFrame in the engine binding) is waiting:
    // goOn is then called once, on the engine thread, when the wait ends.
    virtual bool holdUntilFirstLayout(const QObject* frame, std::function<void()> goOn) = 0;

protected:
    ~IFirstLayoutWait() = default;
};
