/*
 * Keeps one plain pointer that takes no reference, so the controller's lifetime is managed
 * elsewhere.
 */
#include "browser/startup/RootViewController.h"

namespace {
ui::ViewController* s_rootViewController = nullptr;
}

ui::ViewController* rootViewController() { return s_rootViewController; }

void setRootViewController(ui::ViewController* controller) { s_rootViewController = controller; }
