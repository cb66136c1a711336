// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar/date_request.h"

#include "calendar/frm_date.h"
#include "platform/forms/engine.h"
#include "runtime/builtins.h"

#include <stdexcept>

runtime::Value PickedDate;
runtime::Value PickedOK;

bool PickedOKIsTrue() {
    return PickedOK == runtime::Value(FlagTrue);
}

runtime::Value RequestDate(const runtime::Value& D) {
    auto date = builtins::parseDate(D.toText());
    if (!date)
        throw std::invalid_argument("not a date: " + D.toText());
    PickedDate = runtime::Value::date(*date);
    // An acceptance left from an earlier request must not turn this one's
    // cancel into a date.
    PickedOK = runtime::Value(FlagFalse);
    frmDate& picker = forms::form<frmDate>();
    picker.show(forms::Modal);
    if (!PickedOKIsTrue())
        return runtime::Value(FlagFalse);
    auto picked = builtins::parseDate(PickedDate.toText());
    if (!picked)
        return runtime::Value(FlagFalse);
    return runtime::Value::date(*picked);
}
