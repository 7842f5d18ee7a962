// flashmap.ini of any content, with any populated positions: the physical map and every position's
// texts are built without a crash, and every name comes from the file or is "-".
// Input: maxCH, maxCE, chcnts, cecnts, luncnts (one byte each), 32 bytes of populated positions
// (one bit each), then the file's bytes.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>

#include "fuzz_check.h"
#include "util/ini_store.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "views/result_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    constexpr size_t Head = 5 + 32;
    if (size < Head)
        return 0;
    static QTemporaryDir dir;
    static const bool ready = [] {
        Platform::setProgramFolder(dir.path());
        ProgramInfo.FW_Folder = QStringLiteral("FW");
        return QDir(dir.path()).mkpath(QStringLiteral("FW"));
    }();
    if (!ready)
        return 0;
    {
        QFile out(dir.filePath(QStringLiteral("FW/flashmap.ini")));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(reinterpret_cast<const char*>(data + Head), qint64(size - Head));
    }
    IniStore::clearCache();

    static MIDMPINFO mpinfo;
    std::memset(&mpinfo, 0, sizeof mpinfo);
    mpinfo.maxCH = data[0];
    mpinfo.maxCE = data[1];
    mpinfo.chcnts = data[2];
    mpinfo.cecnts = data[3];
    mpinfo.luncnts = data[4];
    for (int position = 0; position < 256 && 6 * position < int(sizeof mpinfo.nand_devids); ++position)
        if (data[5 + position / 8] & (1 << (position % 8)))
            mpinfo.nand_devids[6 * position] = 0x2C;

    static RESULTDATA result;
    result.reset();
    InvalidatePhysicalMap();
    LoadPhysicalMap(result, mpinfo);
    for (int ich = -1; ich <= FlashMapSlots; ++ich)
        for (int ice = -1; ice <= FlashMapSlots; ++ice) {
            const PhyNandInfo info = GetPhyNandInfo(result, ich, ice);
            FUZZ_CHECK(!info.name.isNull());
        }
    return 0;
}
