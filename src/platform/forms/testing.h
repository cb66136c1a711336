// SPDX-License-Identifier: GPL-3.0-or-later
// What window tests reach beneath the engine's interface: the Qt widgets of a
// window and its controls, to drive them as the user's mouse and keyboard do,
// and the text area's limits.
#pragma once

#include "platform/forms/form.h"
#include "platform/forms/text_area.h"

#include <cstdint>

class QWidget;

namespace forms::qt {

QWidget* widgetOf(const Control& c);
QWidget* windowOf(const Form& f);
QWidget* surfaceOf(const Form& f);
// As on a Wayland display: the compositor places the windows
// (Screen::placesWindows() is false) until called again with false.
void pretendPlacedByCompositor(bool on);
// As the window manager's WM_TAKE_FOCUS: it hands f the focus at a server time.
void managerGaveFocus(const Form& f, std::uint32_t time);

} // namespace forms::qt
