// Writes the demonstration firmware package: one synthetic image under every name the station
// chooses automatically, for every project and NAND maker, plus the fixed-name programmer of
// Corvin. Run by the build into the station folder's FW_Demo.
#include <cstdio>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "device/middleware_abi.h"
#include "simulator/fw_image.h"
#include "simulator/json.h"

using namespace sim;

namespace {

struct Entry {
    std::string file;
    ImageKind kind;
    std::vector<int> socs;
    const char* nand;
    const char* version;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <firmware package folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    ::mkdir(folder.c_str(), 0755);

    const std::vector<int> tb = {SOCID_TAMBER}, tp = {SOCID_TAMBER_PLUS}, cv = {SOCID_CORVIN};
    const std::vector<int> tbtp = {SOCID_TAMBER, SOCID_TAMBER_PLUS};
    const ImageKind P = ImageKind::Programmer, R = ImageKind::Rdt, F = ImageKind::Ftk;
    std::vector<Entry> entries = {
        // Tamber
        {"programmer_tb_v1.fw", P, tb, "", "1.2.0.3"},
        {"programmer_tb_v2.fw", P, tb, "", "1.2.0.4"},
        {"rdt_tb_tp.fw", R, tbtp, "", "3.0.1.8"},
        {"ftkdisk_tb_tsb.fw", F, tb, "toshiba", "4.2.0.6"},
        {"ftkdisk_tb_mu_b27a.fw", F, tb, "micron-b27a", "4.2.0.6"},
        {"ftkdisk_tb_mu_b27b_1lun.fw", F, tb, "micron-b27b", "4.2.0.6"},
        {"ftkdisk_tb_mu_b27b_nlun.fw", F, tb, "micron-b27b", "4.2.0.6"},
        {"ftkdisk_tb_mu_1lun.fw", F, tb, "micron intel", "4.2.0.6"},
        {"ftkdisk_tb_mu_nlun.fw", F, tb, "micron intel", "4.2.0.6"},
        {"ftkdisk_tb_sndk.fw", F, tb, "sandisk", "4.2.0.6"},
        {"ftkdisk_tb_hynx.fw", F, tb, "hynix", "4.2.0.6"},
        {"ftkdisk_tb_ymtc.fw", F, tb, "ymtc", "4.2.0.6"},
        // Tamber Plus
        {"programmer_tp_v1.fw", P, tp, "", "1.3.0.1"},
        {"programmer_tp_v2.fw", P, tp, "", "1.3.0.2"},
        {"ftkdisk_tp_tsb_cmfg.fw", F, tp, "toshiba", "4.8.1.0"},
        {"ftkdisk_tp_mu_b47r_cmfg.fw", F, tp, "micron-b47r", "4.8.1.0"},
        {"ftkdisk_tp_mu_cmfg.fw", F, tp, "micron", "4.8.1.0"},
        {"ftkdisk_tp_sndk_cmfg.fw", F, tp, "sandisk", "4.8.1.0"},
        {"ftkdisk_tp_hynx_cmfg.fw", F, tp, "hynix", "4.8.1.0"},
        {"ftkdisk_tp_ymtc_cmfg.fw", F, tp, "ymtc", "4.8.1.0"},
        // Corvin: a fixed programmer name, RDT and FTK images found by NAND token.
        {"programmer_cv.fw", P, cv, "", "1.5.0.2"},
    };
    // Each Corvin image is made for the NAND its token names; the station's token for a maker
    // without images of its own (Intel, Samsung: "tsb") finds an image that refuses that disk.
    const std::pair<const char*, const char*> tokens[] = {{"tsb", "toshiba"}, {"b27b", "micron"},
                                                          {"b47r", "micron-b47r"}, {"sndk", "sandisk"},
                                                          {"hynx", "hynix"}, {"ymtc", "ymtc"}};
    for (const auto& t : tokens) {
        entries.push_back({std::string("cv_rdt_") + t.first + "_cmfg.fw", R, cv, t.second, "3.1.0.4"});
        entries.push_back({std::string("cv_cdisk_") + t.first + "_cmfg.fw", F, cv, t.second, "5.1.0.2"});
    }

    int failures = 0;
    for (const Entry& e : entries) {
        FwImage img;
        img.kind = e.kind;
        img.socIds = e.socs;
        img.nand = e.nand;
        img.version = e.version;
        std::string path = folder + "/" + e.file;
        if (!writeFileAtomic(path, makeFwImage(img, 8192))) {
            std::fprintf(stderr, "%s: cannot write\n", path.c_str());
            ++failures;
        }
    }
    return failures ? 1 : 0;
}
