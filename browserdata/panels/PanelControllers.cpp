/*
 * Makes the panel controllers known to the command bus and supplies the cell used for address
 * suggestions, so that suggestions look like bookmark rows.
 */
#include "browserdata/panels/PanelControllers.h"

#include "browser/data/IAddressCompletion.h"
#include "browserdata/mynavi/MyNaviController.h"
#include "browserdata/panels/BookmarkHistory.h"
#include "browserdata/panels/PanelLook.h"
#include "browserdata/panels/RecipeTableViewCell.h"
#include "browserdata/panels/SettingController.h"

void registerPanelControllers()
{
    BookmarkHistory::registerControllerClass();
    SettingController::registerControllerClass();
    MyNaviController::registerControllerClass();
    // The maker is stored for later calls and captures nothing, so it depends on no object's
    // lifetime.
    IAddressCompletion::cellMaker() = [](const QString& title, const QString& url, platform::RefPtr<ui::Image> icon) {
        auto cell = platform::makeRef<RecipeTableViewCell>();
        cell->nameLabel()->setText(title);
        cell->overviewLabel()->setText(url);
        cell->setImage(icon ? icon : panels::image(panels::kDefaultIcon));
        // The conversion makes the lambda return the base cell type.
        return platform::RefPtr<ui::TableViewCell>(cell);
    };
}
