#pragma once
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/GestureRecognizer.h"

#include <QPointF>
#include <map>

// Recognises a two-finger swipe up, down, left or right over a page, in the
// coordinates of the command bus's root view (independent of page zoom and
// scroll). The scroll views' pan, pinch and paging recognisers wait for it to
// fail, so one finger alone fails it after 0.15 s.
class TwoFingerSwipeRecognizer : public ui::GestureRecognizer {
public:
    enum Direction { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };
    static constexpr double oneFingerTimeout = 0.15;

    explicit TwoFingerSwipeRecognizer(Action action = {});
    ~TwoFingerSwipeRecognizer() override;
    QString className() const override { return QStringLiteral("iUIWindowGesRegner"); }

    float predefinedDistance = 0; // 0 means 50
    int m_direction = None;
    float m_averageMovement = 0;
    float m_averageSpeed = 0;

    static int directionFromPoint(QPointF from, QPointF to);
    int directionOfTouch(const ui::Touch* touch) const;
    float getAverangeSpeedOfTouches(const ui::TouchList& touches) const;
    float getAverangeMovementOfTouches(const ui::TouchList& touches) const;
    void revaluateLeftRightDirection(const ui::TouchList& touches);
    void updateData(const ui::TouchList& touches);
    void failMe();

    void touchesBegan(const ui::TouchList& touches, ui::Event& event) override;
    void touchesMoved(const ui::TouchList& touches, ui::Event& event) override;
    void touchesEnded(const ui::TouchList& touches, ui::Event& event) override;
    void touchesCancelled(const ui::TouchList& touches, ui::Event& event) override;
    void reset() override;

private:
    QPointF location(const ui::Touch* touch) const;
    QPointF previousLocation(const ui::Touch* touch) const;
    float along(QPointF from, QPointF to) const;
    void failOrCancel();

    std::map<const ui::Touch*, QPointF> m_touchInitPoint;
};
