// Drives the built simulated library through its C ABI only: dlopen, the exported functions,
// UTF-16 names and records by pointer. Each test gets its own bench folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "device/middleware_abi.h"

namespace simtest {

namespace fs = std::filesystem;

struct Sim {
#define ZENTROVA_SIM_FIELD(name, args) name##_fn name = nullptr;
    ZENTROVA_MID_FUNCTIONS(ZENTROVA_SIM_FIELD)
#undef ZENTROVA_SIM_FIELD
    std::string error;
};

// The library, loaded once per process.
inline const Sim& sim()
{
    static Sim s = [] {
        Sim out;
        void* h = dlopen(ZENTROVA_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            out.error = dlerror();
            return out;
        }
#define ZENTROVA_SIM_RESOLVE(name, args) out.name = reinterpret_cast<name##_fn>(dlsym(h, #name));
        ZENTROVA_MID_FUNCTIONS(ZENTROVA_SIM_RESOLVE)
#undef ZENTROVA_SIM_RESOLVE
        return out;
    }();
    return s;
}

inline std::u16string u16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

inline std::string str(const char16_t* field, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n && field[i]; ++i)
        out += char(field[i]);
    return out;
}

template <size_t N>
std::string str(const char16_t (&field)[N])
{
    return str(field, N);
}

inline void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// An image in the documented format: header lines, then a payload of bytes above 0x7F.
inline std::string image(const std::string& kind, const std::string& version, const std::string& soc = "0x7130")
{
    std::string s = "ZENTROVA-FW 1\nkind: " + kind + "\n";
    if (!soc.empty())
        s += "soc: " + soc + "\n";
    s += "version: r" + version + "\nend\n";
    s += std::string(256, char(0xA5));
    return s;
}

// Runs a command line and returns its standard output; *code gets the exit status.
inline std::string run(const std::string& command, int* code = nullptr)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int status = pclose(p);
    if (code)
        *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Collects what the library writes to standard error while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const fs::path& file) : file_(file)
    {
        std::fflush(stderr);
        saved_ = dup(2);
        FILE* f = std::fopen(file.c_str(), "w");
        dup2(fileno(f), 2);
        std::fclose(f);
    }
    ~StderrCapture() { restore(); }
    std::string text()
    {
        restore();
        return readText(file_);
    }

private:
    void restore()
    {
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            close(saved_);
            saved_ = -1;
        }
    }
    fs::path file_;
    int saved_ = -1;
};

// A bench folder of its own, named in ZENTROVA_BENCH, and an empty registry store.
class SimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim().error.empty()) << sim().error;
        ASSERT_NE(sim().MID_DiskScan_SortPort, nullptr);
        // A record loaded from a dump by an earlier test would stand in for every disk's own.
        sim().MID_DebugMPinfoHex(nullptr);
        char tmpl[] = "/tmp/zentrova-simtest-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        bench_ = dir_ / "bench.json";
        setenv("ZENTROVA_BENCH", bench_.c_str(), 1);
        setenv("ZENTROVA_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
        writeText(dir_ / "programmer.fw", image("programmer", "1.5.0.2"));
        writeText(dir_ / "rdt.fw", image("rdt", "3.1.0.4"));
        writeText(dir_ / "ftk.fw", image("ftk", "5.1.0.2"));
    }

    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Instant bench: every operation takes no time.
    void instantBench(const std::string& disks, const std::string& extra = "")
    {
        writeText(bench_, "{\"time_scale\": 0, " + extra + "\"disks\": [" + disks + "]}");
    }

    int scan(DISKLIST& list, int socId = SOCID_CORVIN, int mode = 0)
    {
        return sim().MID_DiskScan_SortPort(&list, 8, socId, mode);
    }

    std::unique_ptr<DISKLIST> newList() { return std::make_unique<DISKLIST>(); }

    std::string path(const std::string& file) const { return (dir_ / file).string(); }

    fs::path dir_;
    fs::path bench_;
};

}  // namespace simtest
