#include "app/about.h"

about::about()
    : Form(aboutLayout()), Label1(control<forms::Label>("Label1")),
      Command1(control<forms::CommandButton>("Command1")) {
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
