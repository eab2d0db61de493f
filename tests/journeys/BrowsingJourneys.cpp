#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

#include <QPainter>

#include <cstdlib>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/TextField.h"

namespace {

using journey::Journey;
using namespace journey::colours;
using journey::Picture;

// The icon the picture shows in the rectangle: the index of the nearest of
// the named images drawn over the rectangle's own corner colour.
int nearestIcon(const Picture& picture, const QRect& rect, const QStringList& names)
{
    const QImage shown = picture.image.copy(rect).convertToFormat(QImage::Format_RGB32);
    int best = -1;
    double bestDistance = 0;
    for (int i = 0; i < names.size(); ++i) {
        platform::RefPtr<ui::Image> icon = ui::Image::imageNamed(names[i]);
        if (!icon)
            continue;
        QImage drawn(rect.size(), QImage::Format_RGB32);
        drawn.fill(shown.pixel(0, 0));
        {
            QPainter painter(&drawn);
            const QImage& q = icon->qimage();
            const QSizeF size(icon->size().width(), icon->size().height());
            painter.drawImage(QRectF(QPointF((rect.width() - size.width()) / 2, (rect.height() - size.height()) / 2), size), q);
        }
        double distance = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y), b = shown.pixel(x, y);
                distance += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

class BrowsingJourney : public Journey {
protected:
    // The address bar's right button: the view at the field's right end.
    QRect rightButton()
    {
        auto* field = static_cast<ui::TextField*>(addressFieldView());
        return field && field->rightView() ? windowRect(*field->rightView()) : QRect();
    }
    // 0 the reload icon, 1 the stop icon.
    int buttonIcon()
    {
        return nearestIcon(picture(), rightButton(),
                           { QStringLiteral("toolbar/top_toolbar_input_refresh_nor.png"), QStringLiteral("toolbar/top_toolbar_input_close_nor.png") });
    }
};

TEST_F(BrowsingJourney, ATypedAddressShowsItsPageAndTheButtonTurnsFromStopToReload)
{
    ASSERT_FALSE(rightButton().isEmpty());
    openAddress(url("/journeys/slow-colour.html"));
    // While the page's last image is still coming, the button stops the load.
    ASSERT_TRUE(waitFor([&] { return buttonIcon() == 1; }));
    ASSERT_TRUE(waitForRequest("/journeys/slow-colour.html"));
    // The page fills the screen below the bars.
    ASSERT_TRUE(waitFor([&] { return picture().fractionNear(QRect(0, 120, 768, 880), kSlowGreen, 8) > 0.99; }));
    ASSERT_TRUE(waitFor([&] { return buttonIcon() == 0; }));
    EXPECT_TRUE(waitForRequest("/slow"));
}

// A link tapped far down a page opens its page at the top, not where the
// last page stood.
TEST_F(BrowsingJourney, ALinkTappedFarDownAPageOpensItsPageAtTheTop)
{
    openAddress(url("/journeys/far-link.html"));
    ASSERT_TRUE(waitForColour(kGrey, 400));
    pass(1.0);
    drag(ui::Point(384, 950), ui::Point(384, 250), 1.0);
    ASSERT_TRUE(atRest());
    const std::optional<QRect> link = waitForColour(kBlue, 400);
    ASSERT_TRUE(link);
    tap(*link);
    ASSERT_TRUE(waitForRequest("/journeys/top-block.html"));
    // The page's top block stands whole under the bars, at the fitted zoom.
    const auto atTop = [&] {
        const QRect box = picture().boxOf(kPurple, 8, pageArea());
        return !box.isEmpty() && std::abs(box.top() - pageArea().top()) <= 2 && std::abs(box.height() - 200 * 768.0 / 900.0) <= 3;
    };
    const auto shown = [&] {
        const QRect box = picture().boxOf(kPurple, 8, pageArea());
        return "the block shows at y " + std::to_string(box.top()) + ", " + std::to_string(box.height()) + " high";
    };
    EXPECT_TRUE(waitFor(atTop)) << shown();
    pass(1.0);
    EXPECT_TRUE(waitFor(atTop)) << "a second later " << shown();
}

} // namespace
