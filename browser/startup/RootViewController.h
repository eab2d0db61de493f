#pragma once

namespace ui {
class ViewController;
}

// The window's root view controller, stored during launch; the shell and the
// panels present their views on it. Null before launch. Main thread only.
ui::ViewController* rootViewController();
void setRootViewController(ui::ViewController* controller);
