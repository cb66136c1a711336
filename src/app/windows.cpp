// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/windows.h"

#include "app/about.h"
#include "app/marne1.h"
#include "calc/calculator.h"
#include "calendar/calendar.h"
#include "calendar/frm_date.h"
#include "clock/frm_clock.h"
#include "clock/frm_opts.h"
#include "platform/forms/engine.h"

// Ties each window class to a name; for marne1 and about it is the name their layouts carry. The
// trace benchmark calls this after forms::initialise() and before it opens a window.
void registerWindows() {
    forms::registerWindow<marne1>("marne1");
    forms::registerWindow<about>("about");
    forms::registerWindow<Calendar>("Calendar");
    forms::registerWindow<frmDate>("frmDate");
    forms::registerWindow<Calculator>("Calculator");
    forms::registerWindow<FRM_Clock>("FRM_Clock");
    forms::registerWindow<FRM_Opts>("FRM_Opts");
}
