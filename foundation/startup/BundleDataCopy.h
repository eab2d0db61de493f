#pragma once
#include <QString>

// First-run copy of the data shipped in the bundle: "<bundleRes>/Brisenda" to
// "<documents>/Brisenda" when that folder is missing, or only its "usdata2"
// folder when just that one is missing. Each folder is copied under a
// temporary name and renamed into place, so an interrupted copy never leaves
// a half folder that later runs would take as complete. False when a copy
// was due and failed (the start goes on regardless).
bool copyBundleData(const QString& bundleResFolder, const QString& documentsFolder);
