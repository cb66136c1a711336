// SPDX-License-Identifier: GPL-3.0-or-later
// The calculator engine driven by arbitrary input: each byte picks a key, and
// paste and drop operations take the bytes that follow as their text, so key
// sequences, binary texts, long texts and words all reach the engine. The
// seeds are the cases of tests/data/calc_keys.txt in these bytes.
//
// After every operation the rules of tests/support's pressChecked must hold.
#include "calc_driver.h"
#include "fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    testsupport::Calculator calc(false);
    testsupport::ByteKeys in(data, size);
    while (!in.done()) {
        const std::vector<std::string> broken = testsupport::pressChecked(calc, in.next());
        for (const std::string& rule : broken) {
            std::fprintf(stderr, "%s\n", rule.c_str());
        }
        fuzz::check(broken.empty(), "a rule of the calculator engine");
    }
    return 0;
}
