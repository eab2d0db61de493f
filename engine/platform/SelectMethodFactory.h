#pragma once

class QWebSelectMethod;

// Who makes the engine's select-list popups (the port registers one at
// start-up). Without a maker the engine keeps its own.
class SelectMethodFactory {
public:
    using Maker = QWebSelectMethod* (*)();
    static void setMaker(Maker maker);
    static QWebSelectMethod* make();
};
