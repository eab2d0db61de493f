#pragma once
#include "features/ads/AdList.h"
#include "features/elements/ElementController.h"

// An ad slot of an own page: draws one entry of its key's list, the
// advertiser's logo and a line of text, and its width follows the content.
// Engine thread.
class AdSlotController final : public ElementController, public IAdSlot {
public:
    AdSlotController(ElementHost& host, const QWebElement& element, const QString& key);
    ~AdSlotController() override;

    const QString& key() const { return m_key; }
    // Ad slots take the focus; the page's other command elements never do.
    void bound() override { makeFocusable(); }
    bool paints() const override { return true; }
    void paint(QPainter& painter, const QSize& box) override;
    // A click opens the shown entry's address, without a referrer.
    bool handleEvent(const ElementEvent& event) override;

    void resetWidth() override;
    void repaint() override { ElementController::repaint(); }

private:
    // The key's list, joined when this slot is not among its slots.
    AdList* joinList();

    QString m_key;
    AdList* m_list = nullptr;
    int m_width = -1;
};
