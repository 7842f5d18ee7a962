// The record of the disk being inspected, and the flash position map that turns logical
// channel / chip-enable positions into physical ones with their engineer-given names.
#pragma once

#include <QMap>
#include <QString>
#include <bitset>
#include <cstdint>

#include "device/middleware_abi.h"

constexpr int FlashMapSlots = 16;      // logical channels / chip enables the maps hold
constexpr int FlashIdPositions = 64;   // positions of the ID table in MIDMPINFO::nand_devids
constexpr uint8_t FlashMapUnused = 255;

// Names of the physical positions, keyed "CH%d_CE%d", and whether they are current.
struct PHYNAME {
    QMap<QString, QString> names;
    bool Loaded = false;
    int configLoad = -1;  // the configuration load the names were read after
};

// What a position map is built from: the controller's channels and chip enables, and which
// positions of the ID table carry a die. Two disks of one population share one map.
struct FlashPopulation {
    int maxCH = -1;  // -1: no map built yet
    int maxCE = -1;
    std::bitset<FlashIdPositions> populated;

    bool operator==(const FlashPopulation& o) const
    {
        return maxCH == o.maxCH && maxCE == o.maxCE && populated == o.populated;
    }
    bool operator!=(const FlashPopulation& o) const { return !(*this == o); }
};
FlashPopulation PopulationOf(const MIDMPINFO& mpinfo);

struct RESULTDATA {
    DISKINFO diskinfo{};
    NVME_HEALTH_INFO_LOG_QVU SmartInfo{};
    MIDMPINFO mpinfo{};
    DEFECTLIST defectlist{};
    PRODUCTIONCONFIG ProductConfig{};
    MPGROWNDEFECTLIST grownDefectList{};

    uint8_t CHmap[FlashMapSlots];
    uint8_t CEmap[FlashMapSlots];
    int CHmap_flag = 0;
    int CEmap_flag = 0;
    FlashPopulation mapPopulation;  // the population CHmap and CEmap were built for
    PHYNAME PhyName;

    RESULTDATA();
    // Back to the start state: zeroed records, empty maps, no names.
    void reset();
};

// The process-wide record; filled by the disk-result job, read by the window thread afterwards.
extern RESULTDATA ResultData;

// One position as tables and reports show it.
struct PhyNandInfo {
    int phyCh = FlashMapUnused;
    QString chText;
    int phyCe = FlashMapUnused;
    QString ceText;
    QString name;
};

// Key of a physical position in PhyName and in flashmap.ini.
QString FlashMapKey(int phyCh, int phyCe);

// Path of flashmap.ini for the loaded configuration: program folder / FW_Folder / flashmap.ini,
// taking an existing file of another case when there is one.
QString FlashMapFile();

// Builds CHmap, CEmap and the flags from a record. Positions past the ID table and populated
// channels or chip enables past the 16 map slots are ignored and logged.
void CheckValid_CHCE(RESULTDATA& data, const MIDMPINFO& mpinfo);
void CheckValid_CHCE(const MIDMPINFO& mpinfo);

// Builds the maps and reads the names once after each invalidation. While the names are current,
// a disk of the population the maps were built for keeps them as they are; a disk of another
// population gets maps of its own, keeps the names already read and has the names of positions
// not read yet added.
void LoadPhysicalMap(RESULTDATA& data, const MIDMPINFO& mpinfo);
void LoadPhysicalMap(const MIDMPINFO& mpinfo);

// Physical position, texts and name of a logical position.
PhyNandInfo GetPhyNandInfo(const RESULTDATA& data, int ich, int ice);
PhyNandInfo GetPhyNandInfo(int ich, int ice);

// Entries of a grown-defect list that may be read: its Count within 0 and the list's 256 entries.
int GrownDefectEntries(const MPGROWNDEFECTLIST& list);

// The number of configuration loads so far, told by the window after each load: the names belong
// to the firmware folder of one load and are read again after the next.
void SetConfigLoadGeneration(int generation);

// Marks the names stale, so that the next LoadPhysicalMap rereads them. Called after every
// configuration load and by the flash-map dialog's OK.
void InvalidatePhysicalMap();
// Incremented by every invalidation; a job that works on a private copy compares it to learn
// whether the names it loaded are still current when it publishes.
uint64_t PhysicalMapGeneration();
