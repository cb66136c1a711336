// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about.h"

#include "platform/forms/controls.h"

about::about() : Form(aboutLayout()) {
    Command1.onClick(&about::Command1_Click);
}

void about::Form_Load() {
    // Always near the top left corner, whatever the stored position.
    setTop(200);
    setLeft(200);
}

void about::Command1_Click() {
    unload();
}

// Escape closes the window, as its button does.
void about::Form_KeyDown(int& KeyCode, int) {
    if (KeyCode == forms::KeyEscape) {
        KeyCode = 0;
        unload();
    }
}
