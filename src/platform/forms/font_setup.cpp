// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/font_setup.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <sys/resource.h>

namespace forms {

namespace {

// Parsing nests no deeper than the configuration's includes: a small stack
// keeps the thread within the address space the start-up check allowed for.
constexpr std::size_t StackBytes = 512 * 1024;

void* readConfiguration(void*) {
    // Loaded once per process: Qt's own FcInit then returns at once.
    FcInit();
    return nullptr;
}

} // namespace

bool canReadFontsAside(const char* startupId, bool addressSpaceLimited) {
    return startupId == nullptr && !addressSpaceLimited;
}

FontSetUp::FontSetUp() {
    rlimit space{};
    const bool limited = ::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY;
    if (!canReadFontsAside(std::getenv("DESKTOP_STARTUP_ID"), limited))
        return;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return;
    pthread_attr_setstacksize(&attr, StackBytes);
    running_ = pthread_create(&thread_, &attr, readConfiguration, nullptr) == 0;
    pthread_attr_destroy(&attr);
}

void FontSetUp::wait() {
    if (!running_)
        return;
    pthread_join(thread_, nullptr);
    running_ = false;
}

} // namespace forms
