#include "reports/result_data.h"

#include <atomic>
#include <cstring>

#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"

RESULTDATA ResultData;

namespace {

std::atomic<uint64_t> g_mapGeneration{0};
// The configuration load the window last reported; read by disk-result jobs.
std::atomic<int> g_configLoad{0};

// Texts of a position: the physical number alone while the disk maps one to one, otherwise the
// physical and the logical number, so that a gap anywhere shows on every row.
QString PositionText(int physical, int logical, int flag)
{
    if (flag == 0)
        return QString::asprintf("  %-2d ", physical);
    return QString::asprintf("%-2d/%2d", physical, logical);
}

}  // namespace

RESULTDATA::RESULTDATA()
{
    std::memset(CHmap, FlashMapUnused, sizeof(CHmap));
    std::memset(CEmap, FlashMapUnused, sizeof(CEmap));
}

void RESULTDATA::reset()
{
    std::memset(&diskinfo, 0, sizeof(diskinfo));
    std::memset(&SmartInfo, 0, sizeof(SmartInfo));
    std::memset(&mpinfo, 0, sizeof(mpinfo));
    std::memset(&defectlist, 0, sizeof(defectlist));
    std::memset(&ProductConfig, 0, sizeof(ProductConfig));
    std::memset(&grownDefectList, 0, sizeof(grownDefectList));
    std::memset(CHmap, FlashMapUnused, sizeof(CHmap));
    std::memset(CEmap, FlashMapUnused, sizeof(CEmap));
    CHmap_flag = 0;
    CEmap_flag = 0;
    mapPopulation = FlashPopulation();
    PhyName = PHYNAME();
}

QString FlashMapKey(int phyCh, int phyCe)
{
    return QStringLiteral("CH%1_CE%2").arg(phyCh).arg(phyCe);
}

QString FlashMapFile()
{
    const QString path = Getfullpath(Platform::toPath(ProgramInfo.FW_Folder), QStringLiteral("flashmap.ini"));
    return Platform::findFileCaseInsensitive(path);
}

FlashPopulation PopulationOf(const MIDMPINFO& mpinfo)
{
    FlashPopulation p;
    p.maxCH = mpinfo.maxCH;
    p.maxCE = mpinfo.maxCE;
    for (int position = 0; position < FlashIdPositions && position < p.maxCH * p.maxCE; ++position)
        p.populated[size_t(position)] = mpinfo.nand_devids[6 * position] != 0;
    return p;
}

void CheckValid_CHCE(RESULTDATA& data, const MIDMPINFO& mpinfo)
{
    data.mapPopulation = PopulationOf(mpinfo);
    std::memset(data.CHmap, FlashMapUnused, sizeof(data.CHmap));
    std::memset(data.CEmap, FlashMapUnused, sizeof(data.CEmap));
    data.CHmap_flag = 0;
    data.CEmap_flag = 0;

    const int maxCH = mpinfo.maxCH;
    const int maxCE = mpinfo.maxCE;
    if (maxCH * maxCE > FlashIdPositions)
        OutputLog(QStringLiteral("[FlashMap] maxCH x maxCE = %1 x %2 exceeds the %3-position ID table; "
                                 "positions from %3 on are ignored")
                      .arg(maxCH).arg(maxCE).arg(FlashIdPositions));

    bool chOverflow = false;
    bool ceOverflow = false;
    int lch = 0;
    for (int c = 0; c < maxCH; ++c) {
        int lce = 0;
        for (int e = 0; e < maxCE; ++e) {
            const int position = maxCE * c + e;
            if (position >= FlashIdPositions)
                break;
            if (mpinfo.nand_devids[6 * position] == 0)
                continue;
            if (lce >= FlashMapSlots) {
                ceOverflow = true;
                continue;
            }
            data.CEmap[lce] = uint8_t(e);
            if (lce != e)
                data.CEmap_flag = 1;
            ++lce;
        }
        if (lce == 0)
            continue;
        if (lch >= FlashMapSlots) {
            chOverflow = true;
            continue;
        }
        data.CHmap[lch] = uint8_t(c);
        if (lch != c)
            data.CHmap_flag = 1;
        ++lch;
    }
    if (chOverflow)
        OutputLog(QStringLiteral("[FlashMap] more than %1 populated channels; the rest are ignored").arg(FlashMapSlots));
    if (ceOverflow)
        OutputLog(QStringLiteral("[FlashMap] more than %1 populated chip enables in a channel; the rest are ignored")
                      .arg(FlashMapSlots));
}

void CheckValid_CHCE(const MIDMPINFO& mpinfo)
{
    CheckValid_CHCE(ResultData, mpinfo);
}

namespace {

bool CountsReadable(const MIDMPINFO& mpinfo)
{
    auto countOk = [](int n) { return n >= 1 && n <= FlashMapSlots; };
    return countOk(mpinfo.chcnts) && countOk(mpinfo.cecnts) && countOk(mpinfo.luncnts);
}

// Reads the name of every physical position of the disk from flashmap.ini; with onlyMissing, only
// of the positions that have no name yet, and the file not at all when there are none.
void ReadNames(RESULTDATA& data, const MIDMPINFO& mpinfo, bool onlyMissing)
{
    QStringList keys;
    const int maxCH = mpinfo.maxCH;
    const int maxCE = mpinfo.maxCE;
    for (int c = 0; c < maxCH; ++c) {
        for (int e = 0; e < maxCE; ++e) {
            if (maxCE * c + e >= FlashIdPositions)
                break;
            const QString key = FlashMapKey(c, e);
            if (!onlyMissing || !data.PhyName.names.contains(key))
                keys << key;
        }
    }
    if (keys.isEmpty())
        return;

    // One parse of the file instead of one per position; keys compare without case as the
    // INI layer stores them in lower case.
    IniItems items;
    Ini_ListItem(QStringLiteral("flashmap"), FlashMapFile(), &items);
    QMap<QString, QString> stored;
    for (const auto& item : items)
        stored.insert(item.first.trimmed().toLower(), item.second);
    for (const QString& key : keys)
        data.PhyName.names.insert(key, stored.value(key.toLower(), QStringLiteral("-")));
}

}  // namespace

void LoadPhysicalMap(RESULTDATA& data, const MIDMPINFO& mpinfo)
{
    // Every configuration load may change the firmware folder, and with it flashmap.ini.
    if (data.PhyName.configLoad != g_configLoad.load())
        data.PhyName.Loaded = false;
    if (data.PhyName.Loaded) {
        // Maps made for another disk's population would put this disk's dies on the wrong rows.
        if (data.mapPopulation == PopulationOf(mpinfo))
            return;
        CheckValid_CHCE(data, mpinfo);
        if (CountsReadable(mpinfo))
            ReadNames(data, mpinfo, true);
        return;
    }
    CheckValid_CHCE(data, mpinfo);
    if (!CountsReadable(mpinfo))
        return;
    ReadNames(data, mpinfo, false);
    data.PhyName.Loaded = true;
    data.PhyName.configLoad = g_configLoad.load();
}

void LoadPhysicalMap(const MIDMPINFO& mpinfo)
{
    LoadPhysicalMap(ResultData, mpinfo);
}

PhyNandInfo GetPhyNandInfo(const RESULTDATA& data, int ich, int ice)
{
    PhyNandInfo info;
    const bool chInRange = ich >= 0 && ich < FlashMapSlots;
    const bool ceInRange = ice >= 0 && ice < FlashMapSlots;
    if (!chInRange || !ceInRange)
        OutputLog(QStringLiteral("[FlashMap] logical position CH%1 CE%2 is outside the map").arg(ich).arg(ice));
    info.phyCh = chInRange ? data.CHmap[ich] : FlashMapUnused;
    info.phyCe = ceInRange ? data.CEmap[ice] : FlashMapUnused;
    info.chText = PositionText(info.phyCh, ich, data.CHmap_flag);
    info.ceText = PositionText(info.phyCe, ice, data.CEmap_flag);
    info.name = data.PhyName.names.value(FlashMapKey(info.phyCh, info.phyCe), QStringLiteral("-"));
    return info;
}

PhyNandInfo GetPhyNandInfo(int ich, int ice)
{
    return GetPhyNandInfo(ResultData, ich, ice);
}

int GrownDefectEntries(const MPGROWNDEFECTLIST& list)
{
    if (list.Count > MPGROWNDEFECT_MAX)
        OutputLog(QStringLiteral("[ResultData] grown-defect count %1 exceeds the list's %2 entries").arg(list.Count).arg(MPGROWNDEFECT_MAX));
    return qBound(0, int(list.Count), MPGROWNDEFECT_MAX);
}

void SetConfigLoadGeneration(int generation)
{
    g_configLoad = generation;
}

void InvalidatePhysicalMap()
{
    ResultData.PhyName.Loaded = false;
    g_mapGeneration.fetch_add(1);
}

uint64_t PhysicalMapGeneration()
{
    // Both counts only grow, so their sum changes whenever the names go stale either way.
    return g_mapGeneration.load() + uint64_t(g_configLoad.load());
}
