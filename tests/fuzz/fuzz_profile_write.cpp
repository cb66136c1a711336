// SPDX-License-Identifier: GPL-3.0-or-later
// The profile writer over arbitrary files: what it writes reads back, other
// keys read as before, the same value again changes no byte, no temporary
// file is left behind, and two keys at once write what two writes do.
#include "fuzz_support.h"
#include "runtime/profile.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

// Starts from an arbitrary file, writes one key and compares the bytes and another key before and
// after, then restores the file to compare two single writes with one double write. sameName tells
// whether the other key is really the written one, ignoring outer blanks and the case of ASCII
// letters. entries counts what lies in the scratch folder, which shows up anything left there by a
// write.
bool sameName(std::string_view a, std::string_view b) {
    const std::string x = fuzz::trimBlanks(a), y = fuzz::trimBlanks(b);
    if (x.size() != y.size()) {
        return false;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        auto low = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (low(x[i]) != low(y[i])) {
            return false;
        }
    }
    return true;
}

std::size_t entries() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(fuzz::scratch())) {
        ++n;
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(24);
    const std::string key = in.ConsumeRandomLengthString(24);
    const std::string value = in.ConsumeRandomLengthString(48);
    const std::string otherSection = in.ConsumeRandomLengthString(24);
    const std::string otherKey = in.ConsumeRandomLengthString(24);
    const std::string file = in.ConsumeRemainingBytesAsString();
    const auto path = fuzz::scratch() / "write.ini";
    fuzz::writeFile(path, file);

    // Read before the write, with a default that stands for a missing key, so a key that was
    // absent has to stay absent as well.
    const std::string otherBefore =
        profile::getPrivateProfileString(otherSection, otherKey, "\x01", path);
    const bool ok = profile::writePrivateProfileString(section, key, value, path);
    const std::string after = fuzz::readFile(path);
    // The one entry is write.ini itself, and the count is taken before looking at ok, so a failed
    // write has to tidy up too.
    fuzz::check(entries() == 1, "no temporary file stays behind");
    if (!ok) {
        fuzz::check(after == file, "a failed write leaves the file as it was");
        return 0;
    }
    fuzz::check(profile::getPrivateProfileString(section, key, "\x01", path) ==
                    fuzz::trimBlanks(value),
                "the written value reads back");
    // When both names mean the same key, its value is expected to change and the comparison would
    // be wrong.
    if (!(sameName(section, otherSection) && sameName(key, otherKey))) {
        fuzz::check(profile::getPrivateProfileString(otherSection, otherKey, "\x01", path) ==
                        otherBefore,
                    "other keys read as before");
    }
    fuzz::check(profile::writePrivateProfileString(section, key, value, path),
                "writing the same value again succeeds");
    fuzz::check(fuzz::readFile(path) == after, "writing the same value again changes no byte");

    // Two keys at once give the bytes of one write after the other.
    fuzz::writeFile(path, file);
    // If the first write fails the second is not tried; if the second fails the file already holds
    // the first value. The bytes are therefore compared further down only when both succeed.
    const bool both = profile::writePrivateProfileString(section, key, value, path) &&
                      profile::writePrivateProfileString(otherSection, otherKey, value, path);
    const std::string oneByOne = fuzz::readFile(path);
    fuzz::writeFile(path, file);
    const profile::Entry pair[] = {{section, key, value}, {otherSection, otherKey, value}};
    // The result of this call is true on refusal, the reverse of the single write, hence the
    // negation.
    const bool atOnce = !profile::writePrivateProfileStrings(pair, path);
    fuzz::check(atOnce == both, "two keys at once succeed as the two writes do");
    fuzz::check(!both || fuzz::readFile(path) == oneByOne, "two keys at once write the same bytes");
    fuzz::check(atOnce || fuzz::readFile(path) == file, "two keys refused at once write nothing");
    return 0;
}
