// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator window: keypad, display, function keys, the memory and trace
// lists, clipboard and right-button drag-and-drop. The arithmetic is CalcEngine's;
// this module wires buttons to it and copies its display into Readout. Typed
// keys press the buttons of a table, as clicks on them would.
#pragma once

#include "calc/core/calc_engine.h"
#include "platform/forms/form.h"

class Calculator final : public forms::Form {
  public:
    Calculator();

    forms::CommandButton& Command2 = control<forms::CommandButton>("Command2");   // "&Note"
    forms::CommandButton& Command1 = control<forms::CommandButton>("Command1");   // "&Trace"
    forms::ListBox& List2 = control<forms::ListBox>("List2");                     // the trace
    forms::Frame& Frame1 = control<forms::Frame>("Frame1");                       // "Math"
    forms::CommandButton& Command10 = control<forms::CommandButton>("Command10"); // "sq"
    forms::CommandButton& Command9 = control<forms::CommandButton>("Command9");   // "int"
    forms::CommandButton& Command8 = control<forms::CommandButton>("Command8");   // "abs"
    forms::CommandButton& Command7 = control<forms::CommandButton>("Command7");   // "sqr"
    forms::CommandButton& Command5 = control<forms::CommandButton>("Command5");   // "&Delete"
    forms::ListBox& List1 = control<forms::ListBox>("List1");                     // the memory
    forms::CommandButton& past = control<forms::CommandButton>("past");           // "&Paste"
    forms::CommandButton& cop = control<forms::CommandButton>("cop");             // "&Copy"
    forms::CommandButton& byby = control<forms::CommandButton>("byby");           // "&Exit"
    forms::ControlArray<forms::CommandButton>& number =
        array<forms::CommandButton>("number");                                        // "0".."9"
    forms::CommandButton& Cancel = control<forms::CommandButton>("Cancel");           // "C"
    forms::CommandButton& CancelEntry = control<forms::CommandButton>("CancelEntry"); // "CE"
    forms::ControlArray<forms::CommandButton>& Operator =
        array<forms::CommandButton>("Operator");                              // "/" "+" "X" "-" "="
    forms::CommandButton& Decimal = control<forms::CommandButton>("Decimal"); // "."
    forms::Label& Label1 = control<forms::Label>("Label1"); // the drag carrier, never shown
    forms::Label& Readout = control<forms::Label>("Readout");
    forms::Menu& menufile = menu("menufile");
    forms::Menu& menuexit = menu("menuexit");
    forms::Menu& menuabout = menu("menuabout");

    const CalcEngine& engine() const { return engine_; }

  private:
    void Form_Load() override;
    void Form_KeyDown(int& KeyCode, int Shift) override;
    void Form_KeyPress(int& KeyAscii) override;
    void number_Click(int Index);
    void Decimal_Click();
    void Operator_Click(int Index);
    void Cancel_Click();
    void CancelEntry_Click();
    void Command10_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command1_Click();
    void Command2_Click();
    void Command5_Click();
    void cop_Click();
    void past_Click();
    void Readout_MouseDown(int Button, int Shift, float X, float Y);
    void List1_MouseDown(int Button, int Shift, float X, float Y);
    void Readout_DragDrop(forms::Control& Source, float X, float Y);
    void List1_DragDrop(forms::Control& Source, float X, float Y);
    void byby_Click();
    void menuexit_Click();
    void menuabout_Click();

    bool pressForKey(std::string_view button, int index); // false: no such button
    void showDisplay();
    void key(void (CalcEngine::*op)()); // a key without argument, then the display
    void beginCarrierDrag(const std::string& text, double left, double top, forms::Control& from);
    void selectFirstWhenNoneSelected();

    CalcEngine engine_;
};

const forms::FormSpec& calculatorLayout();
