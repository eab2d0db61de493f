#pragma once
#include "port/window/WindowCommands.h"

#include <QRect>
#include <QSize>
#include <optional>

// Where the free-copy menu goes for a selection, in document coordinates.
struct CopyMenuInputs {
    QRect visible;            // the frame view's visible content rectangle
    QSize menu;               // the menu's size in document units
    bool sizeReported = false; // the shell has reported its menu's size
    bool range = false;       // the selection's start and end differ
    QRect startCaret;
    QRect endCaret;
    QRect editableBox;        // the editable element holding the selection, or empty
    int firstLineTop = 0;
    int lastLineBottom = 0;
};

// Nothing when the whole selection lies above or below the visible area.
std::optional<FreeCopyMenuRecord> placeCopyMenu(const CopyMenuInputs& in);
