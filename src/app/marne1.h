// The start window: a help text, one button per accessory and Done. Its text
// box is one end of the drag-and-drop exchange with the calculator.
#pragma once

#include "platform/forms/form.h"

class marne1 final : public forms::Form {
  public:
    marne1();

    forms::Frame& Demo;
    forms::TextBox& Text1;
    forms::CommandButton& Command1;
    forms::PictureBox& Picture1;
    forms::CommandButton& Command2;
    forms::CommandButton& Command3;
    forms::CommandButton& Command4;
    forms::CommandButton& Command5;
    forms::Label& Label1;
    forms::CommandButton& Command6;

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
