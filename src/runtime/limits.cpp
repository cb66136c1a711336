// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/limits.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace sys {

bool canOpenFiles(int count) {
    std::vector<int> opened;
    opened.reserve(std::size_t(count));
    bool enough = true;
    while (int(opened.size()) < count) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // Only the limit itself says no; a missing /dev/null says nothing.
            enough = errno != EMFILE && errno != ENFILE;
            break;
        }
        opened.push_back(fd);
    }
    for (const int fd : opened)
        ::close(fd);
    return enough;
}

} // namespace sys
