// SPDX-License-Identifier: GPL-3.0-or-later
// The About window: a fixed dialog with an OK button, always opened at the top
// left corner of the screen.
#pragma once

#include "platform/forms/form.h"

class about final : public forms::Form {
  public:
    about();

    forms::Label& Label1 = control<forms::Label>("Label1");
    forms::CommandButton& Command1 = control<forms::CommandButton>("Command1"); // "Ok - fine!"

  private:
    void Form_Load() override;
    void Command1_Click();
    void Form_KeyDown(int& KeyCode, int Shift) override;
};

const forms::FormSpec& aboutLayout();
