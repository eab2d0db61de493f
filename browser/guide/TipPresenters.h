#pragma once

// Fills the page agents' gesture-tip seam with bubble tips and the page
// manager's new-page tip seam with a one-page guide view.
void installTipPresenters();
void removeTipPresenters();
