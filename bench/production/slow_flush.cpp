// Preloaded into the production benchmark: every flush to the disk (fsync, fdatasync) the station
// makes takes ZENTROVA_BENCH_FLUSH_US microseconds longer (default 4000), as on a disk whose flush
// takes about 4 ms. The simulated device library's own bookkeeping flushes are left alone: real
// disks keep their state without the station's disk.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long FlushDelayUs()
{
    static const long us = [] {
        const char* text = std::getenv("ZENTROVA_BENCH_FLUSH_US");
        return text ? std::atol(text) : 4000L;
    }();
    return us;
}

bool FromDeviceLibrary(const void* caller)
{
    Dl_info info;
    return dladdr(caller, &info) && info.dli_fname && std::strstr(info.dli_fname, "libmiddleware") != nullptr;
}

void SlowDown(const void* caller)
{
    const long us = FlushDelayUs();
    if (us <= 0 || FromDeviceLibrary(caller))
        return;
    timespec t = {time_t(us / 1000000), (us % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

}  // namespace

extern "C" int fsync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    SlowDown(__builtin_return_address(0));
    return real(fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    SlowDown(__builtin_return_address(0));
    return real(fd);
}
