// Call rate of the simulated device library with time scale 0: one thread on one port, then
// eight threads each on its own port, each repeating the reads of a disk inspection (identity,
// production information with the defect list, SMART, grown defects). Eight threads must reach
// at least 1.6 times the one-thread rate on two cores, which shows that no process-wide lock
// serialises the ports. Exit code 1 when they do not.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/middleware_abi.h"

namespace {

struct Lib {
#define FIELD(name, args) name##_fn name = nullptr;
    ZENTROVA_MID_FUNCTIONS(FIELD)
#undef FIELD
};

Lib load()
{
    Lib lib;
    void* h = dlopen(ZENTROVA_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        std::exit(2);
    }
#define RESOLVE(name, args) lib.name = reinterpret_cast<name##_fn>(dlsym(h, #name));
    ZENTROVA_MID_FUNCTIONS(RESOLVE)
#undef RESOLVE
    return lib;
}

struct PortRecords {
    DISKINFO disk{};
    MIDMPINFO mpinfo{};
    DEFECTLIST defects{};
    NVME_HEALTH_INFO_LOG_QVU smart{};
    MPGROWNDEFECTLIST grown{};
};

// Repeats the four reads on one port until stop; returns the number of calls made.
long hammer(const Lib& lib, int port, const std::u16string& name, std::atomic<bool>& stop)
{
    auto r = std::make_unique<PortRecords>();
    long calls = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        // Cleared before each read, as the station's wrappers do.
        lib.MID_MemoryClean(&r->disk, sizeof r->disk);
        int st = lib.MID_GetDiskInfoByPhysicalDrvName(port, name.c_str(), &r->disk);
        lib.MID_MemoryClean(&r->mpinfo, sizeof r->mpinfo);
        lib.MID_MemoryClean(&r->defects, sizeof r->defects);
        st |= lib.MID_GetMpInfo(port, name.c_str(), 4, &r->mpinfo, &r->defects);
        lib.MID_MemoryClean(&r->smart, sizeof r->smart);
        st |= lib.MID_GetLogPage_SMART(port, name.c_str(), &r->smart);
        lib.MID_MemoryClean(&r->grown, sizeof r->grown);
        st |= lib.MID_GetGrownDefect(port, name.c_str(), nullptr, &r->grown);
        if (st != 0) {
            std::fprintf(stderr, "port %d: a read failed\n", port);
            std::exit(2);
        }
        calls += 4;
    }
    return calls;
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Rate {
    double calls = 0;  // per second of wall-clock time
    double cores = 0;  // CPU time used per second of wall-clock time
};

Rate rate(const Lib& lib, const std::vector<std::u16string>& names, int threads, double seconds)
{
    double cpuStart = cpuSeconds();
    std::atomic<bool> stop{false};
    std::vector<long> calls(size_t(threads), 0);
    std::vector<std::thread> pool;
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] { calls[size_t(t)] = hammer(lib, t, names[size_t(t)], stop); });
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    for (auto& th : pool)
        th.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long total = 0;
    for (long c : calls)
        total += c;
    return {double(total) / elapsed, (cpuSeconds() - cpuStart) / elapsed};
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zentrova-simbench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string disks;
    for (int p = 1; p <= 8; ++p)
        disks += std::string(p > 1 ? ", " : "") + "{\"port_id\": " + std::to_string(p)
                 + ", \"fw_base\": \"FTK\", \"grown_defects\": 20, \"rdt\": {\"defects\": 40}}";
    std::ofstream(dir / "bench.json") << "{\"time_scale\": 0, \"disks\": [" << disks << "]}";
    setenv("ZENTROVA_BENCH", (dir / "bench.json").c_str(), 1);
    setenv("ZENTROVA_REGISTRY", (dir / "registry.ini").c_str(), 1);

    Lib lib = load();
    auto list = std::make_unique<DISKLIST>();
    if (lib.MID_DiskScan_SortPort(list.get(), 8, SOCID_CORVIN, 0) != 8) {
        std::fprintf(stderr, "the bench did not come up with eight disks\n");
        return 2;
    }
    std::vector<std::u16string> names;
    for (int i = 0; i < 8; ++i)
        names.emplace_back(list->DiskInfo[i].PhysicalDrvName);

    Rate one = rate(lib, names, 1, seconds);
    Rate eight = rate(lib, names, 8, seconds);
    double ratio = eight.calls / one.calls;
    unsigned cores = std::thread::hardware_concurrency();
    // The cores each phase got tell a busy machine (fewer than asked for) from threads that wait
    // for each other (few cores used although the machine is idle).
    std::printf("simulated library, time scale 0, %u core(s)\n", cores);
    std::printf("  1 thread  (1 port):   %10.0f calls/s  (%.2f cores busy)\n", one.calls, one.cores);
    std::printf("  8 threads (8 ports):  %10.0f calls/s  (%.2f cores busy)\n", eight.calls, eight.cores);
    std::printf("  ratio 8/1:            %10.2f (goal at least 1.6 on 2 cores)\n", ratio);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return cores >= 2 && ratio < 1.6 ? 1 : 0;
}
