#pragma once
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/ScrollView.h"

class ThumbnailGroupView;

// What a card asks of the switcher.
class ThumbnailGroupViewDelegate {
public:
    virtual ~ThumbnailGroupViewDelegate() = default;
    virtual ui::View* bgView() const = 0;
    virtual const std::vector<platform::RefPtr<ThumbnailGroupView>>& viewArray() const = 0;
    virtual void clickPage(int index) = 0;
    virtual void doubleClickPage(int index) = 0;
    virtual void closePage(int index) = 0;
};

// One card of the switcher: title, address, frame picture, snapshot and the
// close button. Tapped, it asks for its page; dragged off the panel, it
// flies out and closes it.
class ThumbnailGroupView : public ui::View {
public:
    enum Part { Title = 101, Address = 102, Frame = 103, Snapshot = 104, Close = 105 };

    explicit ThumbnailGroupView(const ui::Rect& frame);
    ~ThumbnailGroupView() override;

    void sizeChanged();
    static ui::Rect getViewFrame(int part);

    ui::ImageView* bgImageView() const { return m_bgImageView.get(); }
    ui::Label* urlLabel() const { return m_urlLabel.get(); }
    ui::ImageView* snapshotImageView() const { return m_snapshotImageView.get(); }
    ui::Label* titleLabel() const { return m_titleLabel.get(); }
    ui::Button* closeButton() const { return m_closeButton.get(); }
    void removeCloseButton();
    ThumbnailGroupViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(ThumbnailGroupViewDelegate* delegate) { m_delegate = delegate; }

    void touchesBegan(const ui::TouchList& touches, ui::Event& event) override;
    void touchesMoved(const ui::TouchList& touches, ui::Event& event) override;
    void touchesEnded(const ui::TouchList& touches, ui::Event& event) override;
    void touchesCancelled(const ui::TouchList& touches, ui::Event& event) override { touchesEnded(touches, event); }

    // The selector of the delayed single tap for a page (cancelled by a double tap).
    static std::string clickSelector(int index);

private:
    int indexInDelegate() const;
    void buttonCallback();
    ui::ScrollView* strip() const;

    platform::RefPtr<ui::Button> m_closeButton;
    platform::RefPtr<ui::Label> m_titleLabel;
    platform::RefPtr<ui::ImageView> m_snapshotImageView;
    ui::Point m_touchDownPoint;
    ui::Rect m_touchDownFrame;
    ThumbnailGroupViewDelegate* m_delegate = nullptr;
    bool m_moved = false;
    platform::RefPtr<ui::ImageView> m_bgImageView;
    platform::RefPtr<ui::Label> m_urlLabel;
};
