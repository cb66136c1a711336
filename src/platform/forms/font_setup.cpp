// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/forms/font_setup.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <sys/resource.h>

namespace forms {

namespace {

// Parsing nests no deeper than the configuration's includes: a small stack
// keeps the thread within the address space the start-up check allowed for.
constexpr std::size_t StackBytes = 512 * 1024;

} // namespace

bool canReadFontsAside(const char* startupId, bool addressSpaceLimited) {
    return startupId == nullptr && !addressSpaceLimited;
}

void* FontSetUp::run(void* self) {
    auto& s = *static_cast<FontSetUp*>(self);
    // Loaded once per process: Qt's own FcInit then returns at once.
    FcInit();
    std::unique_lock<std::mutex> held(s.lock_);
    s.configured_ = true;
    s.changed_.notify_all();
    s.changed_.wait(held, [&s] { return s.told_; });
    const bool list = s.list_;
    held.unlock();
    if (list)
        QFontDatabase::families();
    return nullptr;
}

bool startAside(pthread_t& thread, void* (*run)(void*), void* arg, std::size_t stackBytes) {
    rlimit space{};
    const bool limited = ::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY;
    if (!canReadFontsAside(std::getenv("DESKTOP_STARTUP_ID"), limited))
        return false;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return false;
    pthread_attr_setstacksize(&attr, stackBytes);
    const bool started = pthread_create(&thread, &attr, run, arg) == 0;
    pthread_attr_destroy(&attr);
    return started;
}

FontSetUp::FontSetUp() {
    // In the body: the thread uses the lock and flags as soon as it runs.
    running_ = startAside(thread_, run, this, StackBytes);
}

void FontSetUp::listFamilies() {
    const std::lock_guard<std::mutex> held(lock_);
    if (!told_)
        list_ = told_ = true;
    changed_.notify_all();
}

void FontSetUp::wait() {
    if (!running_)
        return;
    std::unique_lock<std::mutex> held(lock_);
    changed_.wait(held, [this] { return configured_; });
}

void FontSetUp::end() {
    if (!running_)
        return;
    {
        const std::lock_guard<std::mutex> held(lock_);
        told_ = true;
        changed_.notify_all();
    }
    pthread_join(thread_, nullptr);
    running_ = false;
}

} // namespace forms
