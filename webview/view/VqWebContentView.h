#pragma once
#include "platform/ui/View.h"
#include "platform/ui/controls/TextFieldDelegate.h"
#include "platform/ui/controls/TextViewDelegate.h"
#include "webview/tiles/TiledPageLayer.h"
#include "webview/view/MTextFieldVq.h"
#include "webview/view/TextFieldVq.h"

#include <memory>
#include <optional>

class VqWebContentViewDrawHelper;
class VqWebView;
namespace ui {
class ScrollView;
struct Notification;
}

// The view inside a tab's scroll view that shows the page as tiles (its
// tiled layer, painted through the draw helper) and turns single-finger
// touches and the long press into pointer events for the engine window.
class VqWebContentView : public ui::View, public ui::TextFieldDelegate, public ui::TextViewDelegate {
public:
    explicit VqWebContentView(const ui::Rect& frame);
    ~VqWebContentView() override;

    TiledPageLayer* tiledLayer() const { return m_tiledLayer.get(); }
    VqWebView* vqWebView() const { return m_vqWebView; }
    // Also the draw helper's (null: a later paint paints nothing).
    void setVqWebView(VqWebView* view);
    ui::Point longPressLocation() const { return m_longPressLocation; }
    VqWebContentViewDrawHelper* drawHelper() const { return m_drawHelper.get(); }

    // The content bounds; the tiled layer follows them.
    void setContentBounds(const ui::Rect& bounds);

    // Forwarders to the tiled layer.
    void setTileSize(ui::Size size);
    void clearScene();
    void scrollViewDidEndZooming(ui::ScrollView& scrollView, double scale);
    void scrollViewDidScroll(ui::ScrollView& scrollView);
    // Tile size for the scroll view's zoom and content width.
    void resetTileSize(ui::ScrollView& scrollView);
    static ui::Size tileSizeFor(double zoom, double contentWidth);

    // The native field over the page's focused field (VqWebContentViewInput.cpp).
    void showKeyboard(bool secure, bool multiLine, const QString& text, int inputMode, int inputType, float fontSize,
                      int paddingLeft, const QString& fontName);
    void hideKeyboard();
    void resetInputField();
    void checkInputRectChange();
    void hideInputFieldForZoom();
    void showInputFieldAfterZoom();
    bool hasActiveInputField() const;
    void insertText(const QString& text);
    void deleteBackward();
    void inputDataChanged();
    void handleGesture() { }
    TextFieldVq* currentInputField() const { return m_currentInputField.get(); }
    MTextFieldVq* currentMInputField() const { return m_currentMInputField.get(); }
    int zPosition() const { return m_zPosition; }
    int inputRectRequests() const { return m_count; }

    // TextFieldDelegate, TextViewDelegate.
    bool textFieldShouldChangeCharactersInRange(ui::TextField& field, ui::TextRange range, const QString& text) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    bool textFieldShouldEndEditing(ui::TextField& field) override;
    bool textViewShouldEndEditing(ui::TextView& view) override;
    void textViewDidChange(ui::TextView& view) override;

    void touchesBegan(const ui::TouchList& touches, ui::Event& event) override;
    void touchesMoved(const ui::TouchList& touches, ui::Event& event) override;
    void touchesEnded(const ui::TouchList& touches, ui::Event& event) override;
    void touchesCancelled(const ui::TouchList& touches, ui::Event& event) override;

private:
    void handleSingleTapUp(ui::Point location);
    void handleLongPress();
    void startObservingKeyboard();
    void stopObservingKeyboard();
    void keyboardDidShow(const ui::Notification& note);
    void keyboardWillHide(const ui::Notification& note);
    ui::Rect scaledInputRect();
    ui::RefPtr<TextFieldVq> makeTextField(const ui::Rect& frame);

    ui::RefPtr<TiledPageLayer> m_tiledLayer;
    VqWebView* m_vqWebView = nullptr;
    ui::Point m_longPressLocation;
    // A single tap's end, held back for the double-tap window.
    std::optional<ui::Point> m_pendingTapUp;
    std::shared_ptr<VqWebContentViewDrawHelper> m_drawHelper;
    std::shared_ptr<ui::GestureRecognizer> m_longPress;

    // The overlay.
    ui::RefPtr<TextFieldVq> m_currentInputField;
    ui::RefPtr<MTextFieldVq> m_currentMInputField;
    int m_zPosition = 100;
    float m_currentScale = 1.0f;
    bool m_needResetTextField = false;
    int m_count = 0;
    bool m_needNoticeCore = true;
    float m_fontSize = 0;
    int m_paddingLeft = 0;
    QString m_fontName;
    ui::TextRange m_oldRange { 0, 0 };
};
