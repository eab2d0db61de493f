#pragma once

// The snapshot's readiness: the active page has finished or failed, the
// whole screen was rendered since its load was asked for, and no animation
// runs. Not since the load ended: the page's last render often comes before
// the finish notice, and nothing renders again after it.
bool pageReadyForSnapshot();
