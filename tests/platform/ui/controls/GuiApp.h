#pragma once
#include <QGuiApplication>

namespace controls_test {

// Fonts measure text only with a GUI application object (the app makes it on
// the engine thread).
inline void ensureGuiApp()
{
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = { name, nullptr };
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

} // namespace controls_test
