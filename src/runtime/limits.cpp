// SPDX-License-Identifier: GPL-3.0-or-later
#include "runtime/limits.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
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

namespace {

std::string tooLow(int resource, rlim_t limit) {
    return std::string("not enough memory: the limit of ") +
           (resource == RLIMIT_AS ? "address space" : "data size") + " (" +
           std::to_string(limit / 1024) + " KiB) is too low";
}

// The limits in the order they are told, and the field of /proc/self/statm
// that counts against each (every page mapped; writable pages and stacks).
constexpr struct {
    int resource;
    int field;
} Limits[] = {{RLIMIT_AS, 0}, {RLIMIT_DATA, 5}};

// Bytes mapped now as /proc/self/statm's fields count them; 0 when unread.
unsigned long long mappedNow(int field) {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    unsigned long long pages = 0;
    const char* at = text;
    for (int i = 0; i <= field; ++i) {
        char* end = nullptr;
        pages = std::strtoull(at, &end, 10);
        if (end == at)
            return 0;
        at = end;
    }
    return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

// What one more thread maps: the stack every thread gets unless told
// otherwise (RLIMIT_STACK's, or the C library's own), and its guard.
unsigned long long threadMaps() {
    std::size_t stack = 8u << 20, guard = std::size_t(::sysconf(_SC_PAGESIZE));
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) == 0) {
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_getguardsize(&attr, &guard);
        pthread_attr_destroy(&attr);
    }
    return stack + guard;
}

} // namespace

std::optional<std::string> memoryShort(MemoryNeed need) {
    for (const auto& limit : Limits) {
        rlimit granted{};
        if (::getrlimit(limit.resource, &granted) != 0 || granted.rlim_cur == RLIM_INFINITY)
            continue;
        const long besides = limit.resource == RLIMIT_AS ? need.otherKiB : need.dataKiB;
        const unsigned long long wanted = mappedNow(limit.field) + need.threads * threadMaps() +
                                          static_cast<unsigned long long>(besides) * 1024;
        if (granted.rlim_cur < wanted)
            return tooLow(limit.resource, granted.rlim_cur);
    }
    return std::nullopt;
}

std::optional<std::string> memoryRefused() {
    // What a thread's stack or a plugin's libraries take, writable as the
    // heap is, so that a limit on data or a strict commit refuses it too.
    constexpr std::size_t Probe = 8u << 20;
    void* p = ::mmap(nullptr, Probe, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) {
        ::munmap(p, Probe);
        return std::nullopt;
    }
    if (errno != ENOMEM)
        return std::nullopt;
    // The limit that is nearest to refusing is the one that did.
    for (const auto& limit : Limits) {
        rlimit granted{};
        if (::getrlimit(limit.resource, &granted) == 0 && granted.rlim_cur != RLIM_INFINITY &&
            mappedNow(limit.field) + Probe > granted.rlim_cur)
            return tooLow(limit.resource, granted.rlim_cur);
    }
    return std::string("not enough memory: ") + std::strerror(ENOMEM);
}

} // namespace sys
