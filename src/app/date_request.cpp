#include "app/date_request.h"

#include "calendar/frm_date.h"
#include "platform/builtins.h"
#include "platform/forms/engine.h"

#include <ctime>
#include <stdexcept>
#include <vector>

platform::Value PickedDate;
platform::Value PickedOK;

bool PickedOKIsTrue() {
    return PickedOK == platform::Value(FlagTrue);
}

platform::Value RequestDate(const platform::Value& D) {
    auto date = builtins::parseDate(D.toText());
    if (!date)
        throw std::invalid_argument("not a date: " + D.toText());
    PickedDate = platform::Value::date(*date);
    // An acceptance left from an earlier request must not turn this one's
    // cancel into a date.
    PickedOK = platform::Value(FlagFalse);
    frmDate& picker = forms::form<frmDate>();
    picker.show(forms::Modal);
    if (!PickedOKIsTrue())
        return platform::Value(FlagFalse);
    auto picked = builtins::parseDate(PickedDate.toText());
    if (!picked)
        return platform::Value(FlagFalse);
    return platform::Value::date(*picked);
}

std::string strftimeDate(double serial, std::string_view format) {
    int y = builtins::year(serial), m = builtins::month(serial), d = builtins::day(serial);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_wday = builtins::dayOfWeek(serial) - 1;
    tm.tm_yday = int(*builtins::makeDate(y, m, d) - *builtins::makeDate(y, 1, 1));
    tm.tm_isdst = 0;
    if (format.empty())
        return {};
    // strftime gives 0 both for "too small" and for an empty result, so the
    // format gets a marker that never ends empty.
    std::string fmt = std::string(format) + "|";
    std::vector<char> buf(256);
    for (;;) {
        std::size_t n = std::strftime(buf.data(), buf.size(), fmt.c_str(), &tm);
        if (n > 0)
            return std::string(buf.data(), n - 1);
        if (buf.size() > 65536)
            return {};
        buf.resize(buf.size() * 4);
    }
}
