// SPDX-License-Identifier: GPL-3.0-or-later
#include "pick_date.h"

#include "calendar/date_request.h"
#include "calendar/frm_date.h"
#include "cli/date_format.h"
#include "platform/forms/engine.h"
#include "runtime/builtins.h"
#include "runtime/exit_status.h"
#include "runtime/messages.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Closes the picker unanswered when the time is up, as a cancel does, and
// says so in timedOut. A timer waits at most about 24 days at a time, so a
// longer time is waited out in steps.
void closeUnansweredAfter(QTimer& timer, int seconds, bool& timedOut) {
    // Fixed once and copied into both lambdas, so that the steps are measured against one end and
    // their delays do not add up.
    const QDeadlineTimer deadline(std::chrono::seconds(seconds), Qt::PreciseTimer);
    const auto arm = [&timer, deadline] {
        // One day is 86,400,000 ms, which fits the int that start takes. A timeout of 90,000
        // seconds runs one full step, then one of 3,600,000 ms.
        const qint64 step = 24LL * 60 * 60 * 1000;
        timer.start(int(std::min(deadline.remainingTime(), step)));
    };
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [arm, deadline, &timedOut] {
        if (!deadline.hasExpired()) {
            arm();
            return;
        }
        // Asked before the unload, after which the form would no longer count as loaded. With no
        // picker open it stays false.
        timedOut = forms::isLoaded<frmDate>();
        forms::unload<frmDate>();
    });
    arm();
}

void attachPicker(const cli::Options& o) {
    switch (forms::attachModalWindows(*o.attach)) {
    case forms::Attach::Attached:
        break;
    case forms::Attach::NoSuchWindow:
        cli::say("--attach: no window " + messages::printable(o.attachText) + "; ignored");
        break;
    case forms::Attach::NotX:
        cli::say("--attach: not an X display; ignored");
        break;
    }
}

} // namespace

int pickDate(const cli::Options& o) {
    // Without a given date the picker starts from today as text, which leaves out the time of day.
    runtime::Value start =
        o.pickDateStart
            ? runtime::Value::date(*o.pickDateStart)
            : runtime::Value(builtins::formatValue(builtins::now(), "m/d/yyyy").value_or(""));
    if (o.attach)
        attachPicker(o);
    // Declared before the timer, whose handler keeps a reference to it, and so destroyed after it.
    bool timedOut = false;
    QTimer timer;
    if (o.timeout > 0)
        closeUnansweredAfter(timer, o.timeout, timedOut);
    runtime::Value picked;
    try {
        picked = RequestDate(start);
    } catch (const std::invalid_argument&) {
        return cli::wrongCommandLine(
            {"not a date: '" + messages::printable(start.toText()) + "'", false});
    }
    // From here on the timeout can no longer fire and change timedOut.
    timer.stop();
    forms::shutdown();
    // Tested before the answer, since a picker closed by the timer has no date either and would
    // pass for a cancel.
    if (timedOut)
        return exit_status::TimedOut;
    if (!picked.isDate())
        return exit_status::Cancelled;
    std::string line;
    // Caught here, a refused allocation ends in CannotWrite and not in the program's terminate
    // handler.
    try {
        line = cli::strftimeDate(picked.asNumber(), o.dateFormat) + "\n";
    } catch (const std::bad_alloc&) {
        cli::say(std::string("cannot write the date: ") + std::strerror(ENOMEM));
        return exit_status::CannotWrite;
    }
    return cli::writeOut(line, "the date");
}
