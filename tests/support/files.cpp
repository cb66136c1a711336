// SPDX-License-Identifier: GPL-3.0-or-later
#include "files.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace testsupport {

namespace fs = std::filesystem;

// Creates uniquely named folders that are deleted with their object, and reads and writes whole
// files as raw bytes.
ScratchFolder::ScratchFolder(std::string_view prefix, const fs::path& base) {
    std::string templ = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(templ.data()) == nullptr) {
        std::abort();
    }
    // mkdtemp has replaced the X's in templ in place, so only now is it the real name.
    path_ = templ;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // Entries cannot be removed from a folder without write permission; errors go to ec so the
    // destructor does not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

const fs::path& processScratch() {
    static const ScratchFolder folder("marne-scratch", fs::is_directory("/dev/shm")
                                                           ? fs::path("/dev/shm")
                                                           : fs::temp_directory_path());
    return folder.path();
}

void writeFile(const fs::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A file that cannot be opened gives an empty string, just like an empty file.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace testsupport
