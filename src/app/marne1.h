// SPDX-License-Identifier: GPL-3.0-or-later
// The start window: a help text, one button per accessory and Done. Its text
// box is one end of the drag-and-drop exchange with the calculator.
#pragma once

#include "platform/forms/form.h"

class marne1 final : public forms::Form {
  public:
    marne1();

    forms::Frame& Demo = control<forms::Frame>("Demo");                         // " Demo   "
    forms::TextBox& Text1 = control<forms::TextBox>("Text1");                   // "Try an option."
    forms::CommandButton& Command1 = control<forms::CommandButton>("Command1"); // "Done"
    forms::PictureBox& Picture1 = control<forms::PictureBox>("Picture1");       // a hidden icon
    forms::CommandButton& Command2 = control<forms::CommandButton>("Command2"); // "Clock"
    forms::CommandButton& Command3 = control<forms::CommandButton>("Command3"); // "Calculator"
    forms::CommandButton& Command4 = control<forms::CommandButton>("Command4"); // "Calendar"
    forms::CommandButton& Command5 = control<forms::CommandButton>("Command5"); // "Options"
    forms::Label& Label1 = control<forms::Label>("Label1"); // "Read the text box captions"
    forms::CommandButton& Command6 = control<forms::CommandButton>("Command6"); // "Calendar2"

  private:
    void Form_Load() override;
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Text1_MouseDown(int Button, int Shift, float X, float Y);
    void Text1_DragDrop(forms::Control& Source, float X, float Y);
    bool OpenClock();
};

const forms::FormSpec& marne1Layout();
