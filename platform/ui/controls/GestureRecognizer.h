#pragma once
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Touch.h"

namespace ui {

class View;
class Event;
class GestureRecognizer;

// UIKit's numbering, which callers compare against.
enum class GestureState {
    Possible = 0,
    Began = 1,
    Changed = 2,
    Ended = 3, // also "recognised" for discrete gestures
    Cancelled = 4,
    Failed = 5,
};

class GestureRecognizerDelegate {
public:
    virtual ~GestureRecognizerDelegate() = default;
    virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
    virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, Touch&) { return true; }
    virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) { return false; }
};

// Base of the recognisers: a state machine the subclasses drive with
// setState(), target-action on every change that the toolkit reports, and the
// arbitration flags the gesture dispatcher reads.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
public:
    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    // The class-name text the tablet's toolkit answered for this recogniser.
    virtual QString className() const { return QStringLiteral("UIGestureRecognizer"); }

    // Targets are called in the order they were added; the id removes one.
    int addTarget(Action action);
    void removeTarget(int id);

    GestureState state() const { return m_state; }
    // Subclasses (and tests) move the state machine. Moving to Began, Changed,
    // Ended or Cancelled calls the targets, unless a recogniser this one must
    // wait for is still possible: then the change waits until it fails.
    void setState(GestureState state);

    View* view() const { return m_view; }
    bool isEnabled() const { return m_enabled; }
    // Disabling cancels a running gesture.
    void setEnabled(bool enabled);

    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool value) { m_cancelsTouchesInView = value; }
    bool delaysTouchesBegan() const { return m_delaysTouchesBegan; }
    void setDelaysTouchesBegan(bool value) { m_delaysTouchesBegan = value; }
    bool delaysTouchesEnded() const { return m_delaysTouchesEnded; }
    void setDelaysTouchesEnded(bool value) { m_delaysTouchesEnded = value; }

    // This recogniser does not leave Possible until `other` has failed; when
    // `other` recognises, this one fails.
    void requireGestureRecognizerToFail(GestureRecognizer* other);
    const std::vector<std::weak_ptr<GestureRecognizer>>& failureRequirements() const { return m_mustFail; }

    GestureRecognizerDelegate* delegate() const { return m_delegate; }
    void setDelegate(GestureRecognizerDelegate* delegate) { m_delegate = delegate; }

    virtual bool canBePreventedByGestureRecognizer(const GestureRecognizer&) const { return true; }
    virtual bool canPreventGestureRecognizer(const GestureRecognizer&) const { return true; }

    // The centroid of the tracked touches in `view` (window coordinates for
    // null); the last centroid once they have lifted.
    QPointF locationInView(const View* view) const;
    int numberOfTouches() const { return int(m_touches.size()); }
    QPointF locationOfTouch(int index, const View* view) const;
    const TouchList& trackedTouches() const { return m_touches; }

    // Touch handlers of the subclasses; the base only tracks the touches.
    virtual void touchesBegan(const TouchList& touches, Event& event);
    virtual void touchesMoved(const TouchList& touches, Event& event);
    virtual void touchesEnded(const TouchList& touches, Event& event);
    virtual void touchesCancelled(const TouchList& touches, Event& event);
    // Back to Possible after a gesture; subclasses clear their own state.
    virtual void reset();
    // Stops delivering the touch to this recogniser.
    virtual void ignoreTouch(Touch* touch, Event& event);

    // Called by the dispatcher and by View when the recogniser is attached.
    void attachToView(View* view) { m_view = view; }
    void setStateChangeObserver(std::function<void(GestureRecognizer&, GestureState)> observer) { m_observer = std::move(observer); }
    bool isWaitingForFailure() const;
    // A change held back by a failure requirement: applied once it is free.
    bool hasPendingState() const { return m_pending.has_value(); }
    void resolvePendingState();
    bool isIgnoring(const Touch* touch) const;
    void resetTracking();

protected:
    // The location of one touch in a view, in one place for every subclass.
    static QPointF touchLocation(const Touch* touch, const View* view);
    static QPointF touchPreviousLocation(const Touch* touch, const View* view);
    // Window coordinates (null view) to and from a view's coordinates.
    static QPointF windowPointToView(QPointF point, const View* view);
    static QPointF windowVectorToView(QPointF vector, const View* view);
    static QPointF viewVectorToWindow(QPointF vector, const View* view);

private:
    void applyState(GestureState state);
    void rememberLastLocation();
    void sendActions();

    GestureState m_state = GestureState::Possible;
    std::optional<GestureState> m_pending;
    View* m_view = nullptr;
    bool m_enabled = true;
    bool m_cancelsTouchesInView = true;
    bool m_delaysTouchesBegan = false;
    bool m_delaysTouchesEnded = true;
    GestureRecognizerDelegate* m_delegate = nullptr;
    std::vector<std::pair<int, Action>> m_targets;
    int m_nextTargetId = 1;
    std::vector<std::weak_ptr<GestureRecognizer>> m_mustFail;
    TouchList m_touches;
    TouchList m_ignored;
    QPointF m_lastLocation;
    std::function<void(GestureRecognizer&, GestureState)> m_observer;
};

} // namespace ui
