#pragma once
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureRecognizer.h"

#include <map>

namespace ui {

// The window's touch arbitration: every touch goes first to the recognisers
// of its view and the view's ancestors; the view gets it unless a recogniser
// that cancels touches has recognised, and late when a recogniser that delays
// touches is still undecided. Install once with install().
class GestureDispatcher : public TouchDispatch {
public:
    static void install();

    void dispatch(Event& event, const Deliver& deliver) override;

private:
    struct TouchRecord {
        RefPtr<Touch> touch;
        bool beganHeld = false;      // waiting for delaying recognisers
        bool deliveredBegan = false; // the view has seen it begin
        bool cancelled = false;      // taken over by a recogniser
        bool finished = false;
    };

    void feedRecognizers(Event& event);
    void arbitrate(const std::vector<std::shared_ptr<GestureRecognizer>>& active);
    bool isRecognizing(const Touch* touch, bool onlyCancelling) const;
    bool isDelayed(const Touch* touch) const;
    void deliverToViews(Event& event, const Deliver& deliver);
    void resetWhenDone(Event& event);

    std::map<const Touch*, TouchRecord> m_records;
};

} // namespace ui
