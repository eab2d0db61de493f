#pragma once

// Engine start, after the element host: the command element of local pages
// ("vqf") and, for its ad slot type, the ad slot.
void registerPageCommandTags();
