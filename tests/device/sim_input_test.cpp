// Bench and state files that do not read, numbers at the edge of their range, and what the bench
// tool writes: a clear message naming the file and the member, no disks where nothing sound is
// left, and never a crash.
#include "tests/device/sim_fixture.h"

using namespace simtest;

namespace {

// Adds two helpers to the shared fixture: a scan whose standard-error output comes back as text,
// and a command line for the bench tool aimed at this test's bench file.
class SimInput : public SimTest {
protected:
    // Scans with standard error captured; returns the number of disks found.
    int scanCapturing(std::string* err)
    {
        // A fresh list for each call, so disks from an earlier scan cannot show up in this count.
        auto list = newList();
        // The capture must exist before the scan so that what the library writes to descriptor 2
        // goes into the file; text() puts standard error back before it reads the file.
        StderrCapture capture(dir_ / "stderr.txt");
        // Passes SoC ID 0 and mode 2 in place of the fixture's defaults.
        int found = scan(*list, 0, 2);
        *err = capture.text();
        return found;
    }

    // *code gets the tool's exit status through run.
    std::string tool(const std::string& args, int* code)
    {
        // "2>&1" joins the tool's standard error to its output, so a message is found whichever
        // stream the tool writes it to.
        return run(std::string(ZENTROVA_BENCH_TOOL) + " --bench " + bench_.string() + " " + args + " 2>&1", code);
    }
};

// An unreadable file gives 0 disks. A file that reads as JSON but has one bad entry keeps its
// sound entries: the port-2 disk still attaches, so the count is 1.
TEST_F(SimInput, BadBenchFilesNameTheFileAndTheMember)
{
    struct Case {
        const char* bench;
        int disks;
        std::vector<std::string> message;  // parts of the standard-error text
    } cases[] = {
        {R"({"time_scale": 0, "disks": [{"port_id": 1}, {"port_i)", 0, {"not valid JSON", "line 1, column"}},
        {"\n\n  nonsense", 0, {"not valid JSON", "line 3, column"}},
        {R"({"time_scale": 0, "disks": [{"port_id": 1, "rdt": {"duration": 1e999}}]})", 0,
         {"not valid JSON", "line 1, column 64", "1e999"}},
        {R"({"time_scale": 0, "disks": [{"port_id": "one"}, {"port_id": 2}]})", 1, {"disks[0]", "\"port_id\""}},
        {R"({"time_scale": 0, "disks": [{"port_id": 1, "pci_vid": "FFFFFFFFFFFFFFFF"}, {"port_id": 2}]})", 1,
         {"disks[0]", "\"pci_vid\"", "FFFFFFFF"}},
        {R"({"time_scale": 0, "disks": [{"port_id": 1, "pci_vid": "1FFFFFFFFFFFFFFFF"}, {"port_id": 2}]})", 1,
         {"\"pci_vid\""}},
        {R"({"time_scale": 0, "disks": [{"port_id": 1e300}, {"port_id": 2}]})", 1, {"disks[0]", "\"port_id\""}},
        {R"({"time_scale": 0, "disks": [{"port_id": 1, "capacity_gb": 1e10}, {"port_id": 2}]})", 1,
         {"\"capacity_gb\""}},
        {R"({"time_scale": 0, "disks": [{"port_id": 1, "rdt": {"defects": "many"}}, {"port_id": 2}]})", 1,
         {"rdt", "\"defects\""}},
        {R"({"time_scale": "fast", "disks": [{"port_id": 1}]})", 1, {"\"time_scale\""}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bench);
        // Each case gets its own subfolder, so no case reads a file an earlier case wrote.
        fs::path sub = dir_ / ("bad" + std::to_string(n++));
        fs::create_directories(sub);
        // ZENTROVA_BENCH is pointed at this case's file, replacing the folder SetUp chose.
        setenv("ZENTROVA_BENCH", (sub / "bench.json").c_str(), 1);
        writeText(sub / "bench.json", c.bench);
        std::string err;
        EXPECT_EQ(scanCapturing(&err), c.disks);
        // The message has to carry the full path of the bench file, not just its name.
        EXPECT_NE(err.find((sub / "bench.json").string()), std::string::npos) << err;
        for (const std::string& part : c.message)
            EXPECT_NE(err.find(part), std::string::npos) << part << " in: " << err;
    }
}

// The state file sits next to the bench file as bench.state.json. Any unreadable state gives 0
// disks, even though the bench lists two, and the file must keep its exact bytes.
TEST_F(SimInput, BadStateFilesAttachNoDisksAndAreLeftAlone)
{
    // This is written only after the loop, into the last case's folder, to show the disks return.
    const std::string good = R"({"version": 1, "disks": {"port1": {"fw_base": "FTK", "index": 5}}})";
    struct Case {
        const char* state;
        const char* member;  // named in the message
    } cases[] = {
        {R"({"version": 1, "disks": {"port1": {"fw_base": "FTK", "ind)", "line 1"},
        {"not json", "line 1"},
        {R"({"version": 1, "disks": [1, 2]})", "\"disks\""},
        {R"({"version": 1, "disks": {"port1": {"fw_base": "FTK", "index": 1e300}}})", "\"index\""},
        {R"({"version": 1, "disks": {"port1": {"fw_base": "FTK", "power_cycles": 1e10}}})", "\"power_cycles\""},
        {R"({"version": 1, "disks": {"port1": {"fw_base": "FTK", "rdt": {"status": "done", "tlc_loops": 1e300}}}})",
         "\"rdt.tlc_loops\""},
        {R"({"version": 1, "disks": {"port1": {"fw_base": 3}}})", "\"fw_base\""},
        {R"({"version": 1, "disks": {"port1": {"fw_base": "FTK", "vanished": "yes"}}})", "\"vanished\""},
        {R"({"version": 1, "disks": {"port1": {"fw_base": "FTK", "fault_calls": {"x": -1}}}})", "\"fault_calls.x\""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        fs::path sub = dir_ / ("state" + std::to_string(n++));
        fs::create_directories(sub);
        setenv("ZENTROVA_BENCH", (sub / "bench.json").c_str(), 1);
        // The same two-disk bench for every case, so only the state file differs.
        writeText(sub / "bench.json", R"({"time_scale": 0, "disks": [{"port_id": 1}, {"port_id": 2}]})");
        writeText(sub / "bench.state.json", c.state);
        std::string err;
        EXPECT_EQ(scanCapturing(&err), 0);
        EXPECT_NE(err.find((sub / "bench.state.json").string()), std::string::npos) << err;
        EXPECT_NE(err.find(c.member), std::string::npos) << err;
        EXPECT_EQ(readText(sub / "bench.state.json"), c.state) << "the file is left for a person to mend";
    }
    // A sound state file brings the disks back.
    writeText(dir_ / ("state" + std::to_string(n - 1)) / "bench.state.json", good);
    // ZENTROVA_BENCH still names the last case's bench from the final setenv, and the path written
    // above uses n - 1, the index of that case.
    std::string err;
    EXPECT_EQ(scanCapturing(&err), 2);
}

// The tool must write each number in the shortest text that reads back to the same value. A value
// that cannot be stored, such as 1e999 or nan, is refused with a nonzero exit and leaves the file
// unchanged.
TEST_F(SimInput, TheToolWritesNumbersThatReadBackOrRefusesThem)
{
    writeText(bench_, R"({"time_scale": 0, "disks": [{"port_id": 1}]})");
    int code = -1;
    // Twelve decimal places must come back digit for digit.
    std::string out = tool("set 1 rdt.duration=30.123456789012", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(readText(bench_).find("30.123456789012"), std::string::npos) << readText(bench_);
    out = tool("set 1 rdt.duration=0.1", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_NE(readText(bench_).find("0.1"), std::string::npos);
    // Checks that 0.1 is not written with padded zeros.
    EXPECT_EQ(readText(bench_).find("0.10000"), std::string::npos) << "shortest text that reads back";

    std::string before = readText(bench_);
    out = tool("set 1 rdt.duration=1e999", &code);
    EXPECT_NE(code, 0) << out;
    EXPECT_NE(out.find("duration"), std::string::npos) << out;
    EXPECT_EQ(readText(bench_), before) << "a refused edit leaves the file";
    // A temporary file left by a writer that was killed goes at the next write.
    writeText(dir_ / "bench.json.tmp2147483646.0", "half a bench");
    out = tool("set 1 rdt.duration=2", &code);
    ASSERT_EQ(code, 0) << out;
    EXPECT_FALSE(fs::exists(dir_ / "bench.json.tmp2147483646.0"));
    out = tool("scale nan", &code);
    EXPECT_NE(code, 0) << out;
    // "check" must count the one disk after all the edits above.
    out = tool("check", &code);
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("1 disk(s) attached"), std::string::npos) << out;
}

// Errors must name the disk as "port ID n" and never by its array index. "add 9" names a port that
// is not on the bench yet.
TEST_F(SimInput, ARefusedEditNamesTheDiskByItsPortId)
{
    writeText(bench_, R"({"time_scale": 0, "disks": [{"port_id": 1}, {"port_id": 2}, {"port_id": 7}]})");
    const struct {
        const char* args;
        const char* member;
    } cases[] = {
        {"set 7 nand=nosuch", "\"nand\""},
        {"set 2 geometry.populated=[\"CH0_CE0\",\"CH0_CE1\",\"CH2_CE0\"]", "geometry"},
        {"add 9 rdt.duration=-5", "duration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        int code = -1;
        const std::string out = tool(c.args, &code);
        EXPECT_NE(code, 0) << out;
        // Takes the one character after the first space. For "set 7 nand=nosuch", find(' ') is 3
        // and substr(4, 1) is "7", so the test looks for "port ID 7". This only works for
        // single-digit port IDs.
        const std::string port = std::string("port ID ") + std::string(c.args).substr(std::string(c.args).find(' ') + 1, 1);
        EXPECT_NE(out.find(port), std::string::npos) << out;
        // The "disks[i]" form used in bench-file messages must not appear here.
        EXPECT_EQ(out.find("disks["), std::string::npos) << out;
        EXPECT_NE(out.find(c.member), std::string::npos) << out;
    }
}

// Both images hold only a header. The first soc value has 16 hex digits, which fits in 64 bits;
// the second has 17 and does not. Both must be refused as downloads.
TEST_F(SimInput, ImageHeadersWithNumbersOutOfRangeAreRefused)
{
    instantBench(R"({"port_id": 1})");
    writeText(dir_ / "wide.fw", "ZENTROVA-FW 1\nkind: programmer\nsoc: ffffffffffffffff\nversion: r1.5.0.2\nend\n");
    writeText(dir_ / "wider.fw", "ZENTROVA-FW 1\nkind: programmer\nsoc: 1ffffffffffffffff\nversion: r1.5.0.2\nend\n");
    auto list = newList();
    // Uses the fixture's defaults: 8 list slots, Corvin, mode 0.
    ASSERT_EQ(scan(*list), 1);
    for (const char* file : {"wide.fw", "wider.fw"}) {
        std::u16string img = u16(path(file));
        // The drive name comes from the scan, and the image path is passed as UTF-16.
        EXPECT_EQ(sim().MID_UpdateFW(0, list->DiskInfo[0].PhysicalDrvName, img.c_str(), 1, 0, 0, nullptr),
                  MPSTATUS::MID_DOWNLOAD)
            << file;
    }
}

}  // namespace
