#pragma once
#include "features/elements/ElementController.h"

struct SettingsSnapshot;

// The command element of local pages ("vqf"): what it does is chosen by its
// "type" attribute (ignoring case) and happens when its "value" is read,
// at binding in attribute order (a value before any type does nothing) and
// at each later change of the value: a timed jump, a folder button labelled
// from a local page, a local page in place, a site bar, a page-business
// parameter. The ad slot type is bound as an ad slot instead
// (`PageCommandTags`). Engine thread.
class PageCommandController final : public ElementController {
public:
    using ElementController::ElementController;

    void bound() override;
    void attributeChanged(const QString& name) override;
    bool handleEvent(const ElementEvent& event) override;

    bool isFolderButton() const { return m_folderButton; }
    // The folder button's local page exists (false once found missing).
    bool pagePresent() const { return m_pagePresent; }

    // The jump a value asks for: its delay and target, from the document's
    // address and the settings (none: command links stay); false when it
    // asks for none.
    static bool jumpOf(const QString& value, const QUrl& documentUrl, const SettingsSnapshot* settings, double& delay, QUrl& target);
    // The type that makes the element an ad slot.
    static bool isAdSlotType(const QString& type);

private:
    void act();
    void scheduleJump();
    void updateFolderText();
    void insertLocalPage();
    void sendSiteBar();
    void storeExtParam();

    QString m_type;
    QString m_value;
    bool m_hasType = false;
    bool m_textDone = false;
    bool m_contentDone = false;
    bool m_folderButton = false;
    bool m_pagePresent = true;
};
