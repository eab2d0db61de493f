/*
 * Replaces groups of built-in images in the process-wide BuiltinImageStore and repaints the page
 * of the window that the command names. Each run function pairs the payload's images with a fixed
 * list of slots through setSlots, then calls repaintWindow. The order of images in the payload
 * therefore has to match the order of slots here.
 */
#include "port/window/SkinImageCommands.h"

#include "engine/page/WebPageVq.h"
#include "engine/style/BuiltinImageStore.h"
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandTable.h"
#include "port/window/CWebView.h"
#include "port/window/PortEngineCommands.h"
#include "port/window/WebViewImage.h"

#include <QWebFrame>
#include <array>

namespace {

const std::vector<QImage>& imagesOf(const EngineCommand& c)
{
    // The reference points into the command's payload, so it is good only while the command runs.
    return c.payloadAs<SkinImages>()->images;
}

// The images are painted, not laid out: invalidating the whole page through
// its picture image shows them.
void repaintWindow(CWebView* window)
{
    // These commands may come without a window, and a window may not have its page or picture
    // image yet; there is then nothing to repaint.
    if (!window || !window->page() || !window->pictureImage())
        return;
    const QSize size = window->page()->mainFrame()->contentsSize();
    if (!size.isEmpty())
        window->pictureImage()->invalidate(QRect(QPoint(0, 0), size), WebViewImage::Flush::NextTurn);
}

// Sets slots in order from the payload; false when nothing changed.
bool setSlots(const std::vector<QImage>& images, const int* slotList, size_t count)
{
    // All or nothing: a payload of three images for the four form control slots changes none of
    // them, and the answer is false as if they were equal.
    if (images.size() != count)
        return false;
    BuiltinImageStore& store = BuiltinImageStore::instance();
    bool changed = false;
    for (size_t i = 0; i < count; ++i) {
        // QImage compares contents, not identity, so sending an equal image again does not count
        // as a change.
        if (store.image(slotList[i]) != images[i]) {
            store.setImage(slotList[i], images[i]);
            changed = true;
        }
    }
    return changed;
}

int runSelectionHandles(EngineCommand& c)
{
    static const int slotList[] = { BuiltinImageStore::SelectionHandleStart, BuiltinImageStore::SelectionHandleEnd };
    // The result is ignored, so the page is repainted even when both handles stay the same;
    // runMagnifier and runLocator do likewise.
    setSlots(imagesOf(c), slotList, 2);
    repaintWindow(c.window);
    return 1;
}

int runContentImages(EngineCommand& c)
{
    // The store defines this order and its length, so the sender must supply exactly as many
    // images as contentImageSlots() lists.
    const auto& order = BuiltinImageStore::contentImageSlots();
    if (setSlots(imagesOf(c), order.data(), order.size()))
        repaintWindow(c.window);
    return 1;
}

int runFormControls(EngineCommand& c)
{
    // Payload order: radio button plain and selected, then check box plain and selected.
    static const int slotList[] = { BuiltinImageStore::RadioButton, BuiltinImageStore::RadioButtonSelected,
        BuiltinImageStore::CheckBox, BuiltinImageStore::CheckBoxSelected };
    if (setSlots(imagesOf(c), slotList, 4))
        repaintWindow(c.window);
    return 1;
}

int runMagnifier(EngineCommand& c)
{
    static const int slotList[] = { BuiltinImageStore::Magnifier, BuiltinImageStore::MagnifierCompanion };
    setSlots(imagesOf(c), slotList, 2);
    repaintWindow(c.window);
    return 1;
}

int runLocator(EngineCommand& c)
{
    static const int slotList[] = { BuiltinImageStore::Locator };
    setSlots(imagesOf(c), slotList, 1);
    repaintWindow(c.window);
    return 1;
}

// Without a window the images are still replaced: they are process-wide.
const struct {
    uint32_t type;
    EngineCommandEntry entry;
} kRows[] = {
    { ecmd::SetSelectionHandleImages, { "setSelectionHandleImages", false, true, runSelectionHandles } },
    { ecmd::SetContentImages, { "setContentImages", false, true, runContentImages } },
    { ecmd::SetFormControlImages, { "setFormControlImages", false, true, runFormControls } },
    { ecmd::SetMagnifierImages, { "setMagnifierImages", false, true, runMagnifier } },
    { ecmd::SetLocatorImage, { "setLocatorImage", false, true, runLocator } },
};

} // namespace

void registerSkinImageCommands()
{
    // Going through registerPortCommand puts these commands behind the same trampoline as the
    // port's own. It keeps the address of each entry, which the static table allows.
    for (const auto& row : kRows)
        registerPortCommand(row.type, &row.entry);
}
