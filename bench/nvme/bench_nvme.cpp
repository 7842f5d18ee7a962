// Scan plus disk information of every NVMe controller through the standard NVMe device library
// (dlopen, C ABI), against the same Identify commands sent by nvme-cli (id-ctrl, list-ns, id-ns,
// one process each, for the scan and again for the disk information). Goal: the library within
// 1.5 times nvme-cli's time. Runs in a guest with emulated controllers (see CMakeLists.txt); exit
// code 1 when the goal is missed.
#define ZENTROVA_MIDDLEWARE_EXPORTS
#include "device/middleware_abi.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

bool Run(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Name(const char16_t* field)
{
    std::string s;
    for (size_t i = 0; field[i] && i < 64; ++i)
        s += char(field[i]);
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* libraryPath = argc > 1 ? argv[1] : ZENTROVA_NVME_LIBRARY;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    void* h = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    auto scan = reinterpret_cast<MID_DiskScan_SortPort_fn>(dlsym(h, "MID_DiskScan_SortPort"));
    auto info = reinterpret_cast<MID_GetDiskInfoByPhysicalDrvName_fn>(dlsym(h, "MID_GetDiskInfoByPhysicalDrvName"));
    static DISKLIST list;
    std::vector<std::string> drives;
    const auto libraryStart = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::memset(&list, 0, sizeof list);
        scan(&list, 8, 0, FIXPORT::AUTOMAP);
        drives.clear();
        for (int p = 0; p < 8; ++p) {
            if (!list.DiskInfo[p].PhysicalDrvName[0])
                continue;
            DISKINFO disk{};
            if (info(p, list.DiskInfo[p].PhysicalDrvName, &disk) != MPSTATUS::SUCCESS)
                return 2;
            drives.push_back(Name(disk.PhysicalDrvName));
        }
    }
    const double library = Seconds(libraryStart);
    const auto cliStart = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        for (int pass = 0; pass < 2; ++pass)  // the scan, then the disk information
            for (const std::string& d : drives)
                if (!Run({"nvme", "id-ctrl", d}) || !Run({"nvme", "list-ns", d}) || !Run({"nvme", "id-ns", d, "-n", "1"}))
                    return 2;
    const double cli = Seconds(cliStart);
    const double ratio = library / cli;
    std::printf("controllers %zu, rounds %d: library %.3f s, nvme-cli %.3f s, ratio %.3f (goal <= 1.5)\n", drives.size(),
                rounds, library, cli, ratio);
    return drives.empty() || ratio > 1.5 ? 1 : 0;
}
