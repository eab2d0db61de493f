#pragma once

// Engine command 41: the row the user chose in the popup of this id.
struct PopupChoice {
    int index = 0;
    int popupId = 0;
};

// Registers command 41 and the popup maker (called by registerPortEngineCommands).
void registerPopupMenuCommands();
