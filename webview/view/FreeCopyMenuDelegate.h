#pragma once

// The free-copy menu's buttons: tag 100 search, 101 copy.
class FreeCopyMenuDelegate {
public:
    virtual ~FreeCopyMenuDelegate() = default;
    virtual void onFreeCopyMenuClicked(int tag) = 0;
};
