#pragma once

// A page element (or renderer hook) waiting for the shell's answer to the
// request it posted as window command 55. The owner forgets it
// (CWebView::forgetElementRequest) before it goes.
class IElementRequest {
public:
    virtual ~IElementRequest() = default;
    // Types 1 to 4: the answer operation of that kind.
    virtual void answerElementRequest(int type, int value) = 0;
};
