// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the fuzz targets: findings, and the scratch folder and
// file access of tests/support.
#pragma once

#include "files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

using testsupport::readFile;
using testsupport::writeFile;

inline const std::filesystem::path& scratch() {
    return testsupport::processScratch();
}

inline std::string trimBlanks(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) {
        return {};
    }
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// A broken property is a finding: stop with a message libFuzzer keeps.
[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

inline void check(bool ok, const char* what) {
    if (!ok) {
        fail(what);
    }
}

} // namespace fuzz
