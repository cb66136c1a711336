// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about.h"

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
