// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/testing.h"
#include "platform/forms/activation.h"
#include "platform/forms/widgets.h"

namespace forms::qt {

// Hands tests the real widgets behind forms and controls by forwarding to the detail functions of
// the same names; managerGaveFocus passes on the form's window.
QWidget* widgetOf(const Control& c) {
    return detail::widgetOf(c);
}

QWidget* windowOf(const Form& f) {
    return detail::windowOf(f);
}

QWidget* surfaceOf(const Form& f) {
    return detail::surfaceOf(f);
}

void managerGaveFocus(const Form& f, std::uint32_t time) {
    detail::managerGaveFocus(*detail::windowOf(f), time);
}

} // namespace forms::qt
