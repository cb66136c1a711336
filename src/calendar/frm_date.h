// SPDX-License-Identifier: GPL-3.0-or-later
// The date picker: the month of PickedDate as a grid of day numbers with the
// picked day boxed and the month and year in the title. Keys and the button
// strip move PickedDate by day, week, month or year; Enter, a double click or
// ok accept, Escape or closing the window cancel. PickedDate and PickedOK
// belong to the date module (calendar/date_request.h), which opens the picker
// modally; the start window opens it modelessly.
#pragma once

#include "platform/forms/form.h"

class frmDate final : public forms::Form {
  public:
    frmDate();

    forms::Image& Image1 = control<forms::Image>("Image1");              // the button strip
    forms::ControlArray<forms::Label>& lbl = array<forms::Label>("lbl"); // weekday names
    forms::ControlArray<forms::Line>& Line1 = array<forms::Line>("Line1");
    forms::ControlArray<forms::Label>& lblDay = array<forms::Label>("lblDay");  // day cells
    forms::CommandButton& Command1 = control<forms::CommandButton>("Command1"); // "ok"

    // Month and year last drawn into the grid; 0 before the first draw.
    int ShownMonth = 0;
    int ShownYear = 0;

  private:
    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void ShowMonth();
    void GoDate(int code);
    void GoLastDay();  // End
    void GoFirstDay(); // Home
    void lblDay_Click(int Index);
    void lblDay_DblClick(int Index);
    void Image1_MouseDown(int Button, int Shift, float X, float Y);
    void Image1_MouseUp(int Button, int Shift, float X, float Y);
    void Command1_Click();

    // Closes the picker with PickedOK as the caller set it, or set to flag.
    void Box(int k, bool on);
    void Close();
    void CloseWith(int flag);
    bool settled_ = false;
};

const forms::FormSpec& frmDateLayout();
