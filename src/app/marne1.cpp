// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/marne1.h"

#include "app/about.h"
#include "app/center_form.h"
#include "calc/calculator.h"
#include "calendar/calendar.h"
#include "calendar/frm_date.h"
#include "clock/frm_clock.h"
#include "clock/frm_opts.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/engine.h"

// Runs the start window, whose buttons open the other windows and whose text box trades text with
// the calculator by dragging. The calculator, calendar and options windows are shown first and
// then moved by placeBeside. The clock has to pass OpenClock before it is shown, and the options
// window needs a loaded clock or a successful OpenClock.
marne1::marne1() : Form(marne1Layout()) {
    Command1.onClick(&marne1::Command1_Click);
    Command2.onClick(&marne1::Command2_Click);
    Command3.onClick(&marne1::Command3_Click);
    Command4.onClick(&marne1::Command4_Click);
    Command5.onClick(&marne1::Command5_Click);
    Command6.onClick(&marne1::Command6_Click);
    Text1.onMouseDown(&marne1::Text1_MouseDown);
    Text1.onDragDrop(&marne1::Text1_DragDrop);
}

void marne1::Form_Load() {
    forms::form<about>().show();
    CenterForm(*this);
}

void marne1::Command1_Click() {
    forms::end();
}

// The opened window: top level with ours, its horizontal centre on our left edge.
static void placeBeside(forms::Form& opened) {
    // With no start window loaded, the opened window keeps its place. Otherwise a start window at
    // left 2445 and an opened one 4000 wide give 2445 - 2000 = 445, so the opened window runs from
    // 445 to 4445 with its centre on 2445.
    opened.placeBy([&opened] {
        if (!forms::isLoaded<marne1>())
            return;
        const marne1& start = forms::form<marne1>();
        opened.setTop(start.top());
        opened.setLeft(start.left() - opened.width() / 2);
    });
}

void marne1::Command3_Click() {
    Text1.setText("Use you right mouse button to Drag and drop from the calculator to the text box "
                  "and back,");
    Text1.setText(Text1.text() +
                  " drag and drop from the calculators display to the list box memory and back.");
    Calculator& calc = forms::form<Calculator>();
    calc.show();
    placeBeside(calc);
}

void marne1::Command4_Click() {
    Calendar& cal = forms::form<Calendar>();
    cal.show();
    placeBeside(cal);
    Text1.setText("The clock and calendar are provided as a bonus addon.");
}

// The clock of this process, unless another process's clock keeps the
// settings: a second strip would save over the first one's file.
bool marne1::OpenClock() {
    // Claimed before the clock form is asked for, so that neither failing outcome shows a clock
    // from here. Both tell the user why, so callers need only return on false.
    const ClockClaim claim = ClaimClockFolder();
    if (claim.kind == ClockClaim::CalledForward) {
        forms::MessageBox("The clock is already running.", forms::MB_ICONINFORMATION);
        return false;
    }
    if (claim.kind == ClockClaim::Refused) {
        forms::MessageBox("The clock cannot start: " + claim.problem + ".",
                          forms::MB_ICONEXCLAMATION);
        return false;
    }
    forms::form<FRM_Clock>().show();
    return true;
}

void marne1::Command2_Click() {
    if (!OpenClock())
        return;
    // The layout starts this button hidden; the first clock opened from here reveals it. After a
    // failed claim it stays as it was.
    Command5.setVisible(true);
    Text1.setText("The clock and calendar are provided as a bonus.");
    // Opens the options window by the same path as its own button.
    Command5_Click();
}

void marne1::Command5_Click() {
    // Settings edited with no clock running would be lost at its next load.
    if (!forms::isLoaded<FRM_Clock>() && !OpenClock())
        return;
    FRM_Opts& opts = forms::form<FRM_Opts>();
    opts.show();
    placeBeside(opts);
}

void marne1::Command6_Click() {
    forms::form<frmDate>().show();
}

void marne1::Text1_MouseDown(int Button, int, float, float) {
    if (Button != forms::RightButton)
        return;
    Text1.drag();
    // Picture1 is never shown in the window; it only supplies the pointer's picture for the drag.
    Text1.setDragIcon(Picture1.picture());
    Text1.drag(forms::DragBegin);
}

void marne1::Text1_DragDrop(forms::Control& Source, float, float) {
    Text1.drag(forms::DragEnd);
    Text1.setSelText(Source.text());
}
