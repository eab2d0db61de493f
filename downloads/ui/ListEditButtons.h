#pragma once
#include <functional>

namespace ui {
class ViewController;
}

// The bar buttons of the download lists: "Edit" and "Close", or while
// editing "Complete" and "Clean". toggle runs for the right button; other
// for the left one (close, or ask before cleaning).
void setListEditButtons(ui::ViewController& controller, bool editing, const std::function<void()>& toggle,
                        const std::function<void()>& other);
