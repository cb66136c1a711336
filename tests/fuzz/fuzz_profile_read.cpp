// SPDX-License-Identifier: GPL-3.0-or-later
// The profile reader on arbitrary files: no crash, no hang, and the integer
// and text readers agree on whether a key is present.
#include "fuzz_support.h"
#include "runtime/profile.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

// Writes the rest of the input to a scratch file and reads one section and key from it four times,
// twice as text and twice as an integer, with a different default each time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(32);
    const std::string key = in.ConsumeRandomLengthString(32);
    const std::string file = in.ConsumeRemainingBytesAsString();
    const auto path = fuzz::scratch() / "read.ini";
    fuzz::writeFile(path, file);

    const std::string a = profile::getPrivateProfileString(section, key, "a", path);
    const std::string b = profile::getPrivateProfileString(section, key, "b", path);
    const int i = profile::getPrivateProfileInt(section, key, 12345, path);
    const int j = profile::getPrivateProfileInt(section, key, -54321, path);
    // One default could equal the stored value, two different ones cannot: with a stored "a", the
    // second read gives "a" and not "b", so the key counts as present.
    const bool missing = a == "a" && b == "b";
    fuzz::check(missing || a == b, "a present value does not depend on the default");
    fuzz::check(missing == (i == 12345 && j == -54321), "int and string agree on presence");
    if (!missing) {
        fuzz::check(a == fuzz::trimBlanks(a), "values come without blanks at their ends");
        fuzz::check(a.find('\n') == std::string::npos, "a value is one line");
    }
    return 0;
}
