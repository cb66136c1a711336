// SPDX-License-Identifier: GPL-3.0-or-later
// What the window manager puts round the program's windows and what it is
// told about them. A form's Left, Top, Width and Height are its frame's, so the
// frame's extents are learned before the window is first mapped (on X11 by
// asking the manager, _NET_REQUEST_FRAME_EXTENTS) and kept up to date from
// _NET_FRAME_EXTENTS; the client area is then placed inside the frame. The
// manager is also told which functions and decorations a window's border and
// buttons allow (_MOTIF_WM_HINTS). Without a manager the frame is empty; on
// other platforms Qt's frame margins stand in.
#pragma once

#include <QMargins>
#include <QPoint>
#include <Qt>

namespace forms::detail {

class FormWindow;

// The frame round w's client area, in pixels.
QMargins frameExtents(FormWindow& w);

// Puts w's frame with its top-left corner at the given screen pixel.
void placeFrame(FormWindow& w, QPoint frameTopLeft);

// The hints about w's title bar; again after anything that makes Qt rewrite
// them (a change of the window's flags).
void describeTitleBar(FormWindow& w);

// Changes the flags of w's native window in place (QWidget::setWindowFlags
// would hide and recreate it) and describes its title bar again, since Qt has
// just rewritten the hints. w must have its native window.
void setFlagsInPlace(FormWindow& w, Qt::WindowFlags flags);

// Just before w is mapped: learn its frame and describe its title bar.
void prepareToMap(FormWindow& w);

// Whether a window manager runs on the display (false off X11): with one,
// stacking and focus are its to do.
bool windowManagerRunning();

// Whether the manager takes a client's own moves (_NET_MOVERESIZE_WINDOW
// offered): sway's XWayland manager takes none and centres the window again,
// leaving its geometry unchanged, so no event tells Qt that the move failed.
// True where none runs.
bool managerTakesMoves();

// Hands a move of w with the left button down over to the manager
// (_NET_WM_MOVERESIZE), the pointer at `global` (logical pixels of the
// screen); false where none runs or it offers no such move.
bool startManagerMove(FormWindow& w, QPoint global);

// Follows the manager's later changes to frames. Call once.
void watchWindowManager();

} // namespace forms::detail
