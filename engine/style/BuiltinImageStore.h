#pragma once
#include <QImage>
#include <QString>
#include <array>
#include <vector>

// The images the engine draws itself: placeholders, form controls, selection
// handles, the magnifier, navigation-page and app-item artwork. One table for
// the process, filled from the skin's core image folder on first use; the shell
// replaces groups of slots through engine commands. Engine thread only.
class BuiltinImageStore {
public:
    enum Slot {
        ImagePlaceholder,          // held-back image
        ImageFailed,
        ImageLoading,
        RadioButton,
        RadioButtonSelected,
        CheckBox,
        CheckBoxSelected,
        SelectionHandleStart,
        SelectionHandleEnd,
        Magnifier,
        MagnifierCompanion,
        Locator,
        PluginPlaceholder0,        // one per placeholder kind, 12 to 15
        NavigationItemDefault = PluginPlaceholder0 + 4,
        NavigationItemBackground,
        NavigationItemSelection,
        NavigationTitleBackground,
        NavigationItemIconDefault,
        FixedQuickAccessMark,
        AppItemImage0,             // 22 to 27
        AppItemDefaultIcon = AppItemImage0 + 6,
        SlotCount
    };
    // Slots that the content-images command fills, in its payload order.
    static constexpr int contentImageCount = 17;
    static const std::array<int, contentImageCount>& contentImageSlots();

    // Created and filled from bundlePath()/themeImageDirectory() on first use.
    static BuiltinImageStore& instance();

    // The built-in file of a slot, or null for slots the shell supplies.
    static const char* builtinFile(int slot);

    // Loads every slot that has a built-in file from the folder; a file that
    // cannot be read leaves its slot null. Slots without a file are untouched.
    void fill(const QString& folder);

    // Null for a slot out of range or never set; readers draw nothing then.
    QImage image(int slot) const;
    void setImage(int slot, const QImage& image);

    void setSelectionHandleImages(const QImage& start, const QImage& end);   // command 69
    void setMagnifierImages(const QImage& magnifier, const QImage& companion); // command 96
    void setFormControlImages(const std::array<QImage, 4>& images);         // command 95: slots 3-6
    void setLocatorImage(const QImage& image);                               // command 97
    // Command 70: exactly contentImageCount images; another count changes nothing.
    bool setContentImages(const std::vector<QImage>& images);

private:
    BuiltinImageStore() = default;

    std::array<QImage, SlotCount> m_images;
};
