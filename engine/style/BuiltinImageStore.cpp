/*
 * Holds one image per slot for the engine's own drawing. The first call of instance() loads the
 * slots that have a file name in the table; after that the group setters replace slots through
 * setImage(), and image() hands out copies that share their pixels. Slots missing from the table,
 * such as the magnifier companion and the plug-in placeholders, stay null until a setter fills
 * them. Nothing here locks the array, so readers and setters have to stay on one thread.
 */
#include "engine/style/BuiltinImageStore.h"

#include "foundation/device/DeviceHelpers.h"
#include "foundation/languages/LanguageImpl.h"

namespace {

struct BuiltinFile {
    int slot;
    const char* file;
};

// Entries are matched by slot value, so their order is free. A slot must appear once: with two
// entries fill() would keep the last file while builtinFile() names the first.
const BuiltinFile builtinFiles[] = {
    { BuiltinImageStore::ImagePlaceholder, "pic_none.png" },
    { BuiltinImageStore::ImageFailed, "pic_fail.png" },
    { BuiltinImageStore::ImageLoading, "pic_loading.png" },
    { BuiltinImageStore::RadioButton, "radio_normal.png" },
    { BuiltinImageStore::RadioButtonSelected, "radio_selected.png" },
    { BuiltinImageStore::CheckBox, "check_normal.png" },
    { BuiltinImageStore::CheckBoxSelected, "check_selected.png" },
    { BuiltinImageStore::SelectionHandleStart, "freecopy_border_left.png" },
    { BuiltinImageStore::SelectionHandleEnd, "freecopy_border_right.png" },
    { BuiltinImageStore::Magnifier, "magnifier.png" },
    { BuiltinImageStore::Locator, "locator.png" },
    { BuiltinImageStore::NavigationItemDefault, "mynavi_item_default.png" },
    { BuiltinImageStore::NavigationItemBackground, "mynavi_item_bg.png" },
    { BuiltinImageStore::NavigationItemSelection, "mynavi_item_selection.png" },
    { BuiltinImageStore::NavigationTitleBackground, "mynavi_title_bg.png" },
    { BuiltinImageStore::NavigationItemIconDefault, "mynave_item_icon_default.png" },
    { BuiltinImageStore::FixedQuickAccessMark, "fixed_quick_access.png" },
};


} // namespace

// The position is the index in the payload and the value is the slot it fills, so reordering would
// put pictures in the wrong slots. The image at index 7, for example, goes to
// NavigationItemDefault, slot 16.
const std::array<int, BuiltinImageStore::contentImageCount>& BuiltinImageStore::contentImageSlots()
{
    static const std::array<int, contentImageCount> order = {
        ImagePlaceholder, ImageFailed, ImageLoading,
        PluginPlaceholder0, PluginPlaceholder0 + 1, PluginPlaceholder0 + 2, PluginPlaceholder0 + 3,
        NavigationItemDefault, NavigationItemIconDefault, FixedQuickAccessMark,
        AppItemImage0, AppItemImage0 + 1, AppItemImage0 + 2, AppItemImage0 + 3, AppItemImage0 + 4,
        AppItemImage0 + 5, AppItemDefaultIcon,
    };
    return order;
}

BuiltinImageStore& BuiltinImageStore::instance()
{
    // The static is initialised once, so fill() has finished before the first caller gets the
    // store.
    static BuiltinImageStore* store = [] {
        auto* created = new BuiltinImageStore; // lives as long as the process
        created->fill(bundlePath() + QLatin1Char('/') + QString::fromLatin1(themeImageDirectory()));
        return created;
    }();
    return *store;
}

const char* BuiltinImageStore::builtinFile(int slot)
{
    for (const BuiltinFile& entry : builtinFiles) {
        if (entry.slot == slot)
            return entry.file;
    }
    return nullptr;
}

void BuiltinImageStore::fill(const QString& folder)
{
    for (const BuiltinFile& entry : builtinFiles) {
        // A missing or broken file leaves the slot empty.
        QImage loaded(QString::asprintf("%s/%s", folder.toUtf8().constData(), entry.file));
        // Converted once here to a format the painter blends without converting on each draw.
        // Images that come through setImage() keep their own format. A second fill() would
        // overwrite what the shell had put in these slots.
        m_images[entry.slot] = loaded.isNull() ? QImage() : loaded.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
}

QImage BuiltinImageStore::image(int slot) const
{
    // SlotCount is one past the last slot, 29 here, so 0 to 28 pass.
    if (slot < 0 || slot >= SlotCount)
        return QImage();
    return m_images[slot];
}

void BuiltinImageStore::setImage(int slot, const QImage& image)
{
    if (slot < 0 || slot >= SlotCount)
        return;
    m_images[slot] = image;
}

void BuiltinImageStore::setSelectionHandleImages(const QImage& start, const QImage& end)
{
    setImage(SelectionHandleStart, start);
    setImage(SelectionHandleEnd, end);
}

void BuiltinImageStore::setMagnifierImages(const QImage& magnifier, const QImage& companion)
{
    setImage(Magnifier, magnifier);
    setImage(MagnifierCompanion, companion);
}

void BuiltinImageStore::setFormControlImages(const std::array<QImage, 4>& images)
{
    // Relies on the four slots being consecutive in the enum: radio button, selected radio button,
    // check box, selected check box. The images must come in that order.
    for (int i = 0; i < 4; ++i)
        setImage(RadioButton + i, images[i]);
}

void BuiltinImageStore::setLocatorImage(const QImage& image)
{
    setImage(Locator, image);
}

bool BuiltinImageStore::setContentImages(const std::vector<QImage>& images)
{
    // The count is checked before the first write, so the group is replaced whole or not at all.
    if (images.size() != size_t(contentImageCount))
        return false;
    for (int i = 0; i < contentImageCount; ++i)
        setImage(contentImageSlots()[i], images[i]);
    return true;
}
