// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/center_form.h"

#include "platform/forms/engine.h"

void CenterForm(forms::Form& F) {
    // Twips with ordinary division; the engine rounds when it places the window.
    F.placeBy([&F] {
        F.setTop(forms::screen().height() / 2 - F.height() / 2);
        F.setLeft(forms::screen().width() / 2 - F.width() / 2);
    });
}
