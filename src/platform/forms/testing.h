// SPDX-License-Identifier: GPL-3.0-or-later
// What window tests reach beneath the engine's interface: the Qt widgets of a
// window and its controls, to drive them as the user's mouse and keyboard do,
// and the text area's limits.
#pragma once

#include "platform/forms/form.h"
#include "platform/forms/text_area.h"

class QWidget;

namespace forms::qt {

QWidget* widgetOf(const Control& c);
QWidget* windowOf(const Form& f);
QWidget* surfaceOf(const Form& f);
// As on a Wayland display: the compositor places the windows
// (Screen::placesWindows() is false) until called again with false.
void pretendPlacedByCompositor(bool on);

} // namespace forms::qt
