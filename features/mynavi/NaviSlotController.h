#pragma once
#include "features/elements/ElementController.h"

struct MyNaviItem;
class NaviGridController;

// One navigation slot ("vqnaviitem"): shows the model's entry for its
// "index" (icon, fixed-slot badge, caption), opens it on a click, and asks
// the shell to fill the slot when it is empty.
class NaviSlotController : public ElementController {
public:
    using ElementController::ElementController;

    void bound() override;
    void attributeChanged(const QString& name) override;
    bool handleEvent(const ElementEvent& event) override;
    void layout(const ElementLayoutContext& context) override;
    bool paints() const override { return true; }
    void paint(QPainter& painter, const QSize& box) override;

    int index() const { return m_index; }
    // The model entry the slot shows; null for an empty slot.
    const MyNaviItem* item() const;

    // The address a click on an entry opens.
    static QString linkAddress(const QString& url);
    // Margins of a slot: {top, right, bottom, left}, for W, the slot count
    // setting n, the orientation and the slot's "index" text.
    struct Margins {
        int top, right, bottom, left;
        bool operator==(const Margins&) const = default;
    };
    static Margins margins(int width, int n, bool landscape, double zoom, const QString& indexText);

private:
    NaviGridController* grid() const;
    void readIndex();

    int m_index = -1;
};
