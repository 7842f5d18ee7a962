// Project logic of a production run: which firmware image a disk receives, how its download is
// committed, what NAND it carries, and the identity (serial number, EUI-64, PSID, MSID) it is
// given. Decisions over records and texts; the only file access is the Corvin folder search and
// the version scan of an image.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "device/middle_struct.h"

class QRandomGenerator;

// ---- NAND identification ----

// Fills all three fields from the first six ID bytes (ids must hold at least six).
void GetNandInfo(const uint8_t* ids, NANDINFO& nand);
NANDINFO GetNandInfo(const DISKINFO& disk);

// ---- download parameters ----

// 1 for an RDT or FTK image; for the programmer image by project and boot ROM version.
int GetCommit(const DISKINFO& disk, bool isProgrammer, int project);
// Seconds of the power-off-on of a download.
int SetPowerOffOnSec(const DISKINFO& disk);

// ---- image choice ----

// What the image choice reads: the project, the firmware folder of the loaded configuration
// (a sub-folder of the program folder, or ".") and the configured file names.
struct FwChoice {
    int project = 0;
    QString fwFolder;
    QString programmerFile;
    QString rdtFile;
    QString ftkFile;
};
FwChoice MakeFwChoice(const PRODUCTIONCONFIG& config, int project, const QString& fwFolder);

extern const char* const RdtAutoSelectFail;  // "Auto Select RDT FW Fail"
extern const char* const FtkAutoSelectFail;  // "Auto Select FTK FW Fail"

// Paths in the firmware folder (found ignoring case), or the failure text of a failed automatic
// choice. Whether the file exists is the caller's test (FwImageExists).
QString GetProgrammerFile(const FwChoice& choice, const DISKINFO& disk);
QString GetRdtFwFile(const FwChoice& choice, const DISKINFO& disk);
QString GetFtkFwFile(const FwChoice& choice, const DISKINFO& disk);

// Whether a chosen image can be downloaded: only a regular file counts. An empty image name makes
// the path the firmware folder itself, which exists but is no image.
bool FwImageExists(const QString& path);

// The version stored in an image ("r" + four dot-separated fields, the first of one character),
// without its "r"; empty when the file is missing or holds no such text or more than one.
QString FindFWVersionFromFWBin(const QString& path);
// The same scan over bytes already read.
QString FindFWVersionInBytes(const QByteArray& bytes);

// ---- production identity ----

// The serial number and EUI-64 parts of a barcode under a mask such as "[X]-[SN]-[EUI]".
struct BarcodeParts {
    QString serial;
    QString eui64;
};
BarcodeParts BarcodeMask_Parser(const QString& mask, const QString& barcode);

// What the identity of one disk asks of the configuration's serial range.
struct IdentityPlan {
    bool ok = false;          // false: the disk gets no serial number ("Serial No is invalid")
    bool advance = false;     // the configuration's sn_begin moves on to nextSerial
    QString nextSerial;
    QString reason;           // why ok is false
};

// Builds a disk's identity record from the configuration, the disk and its barcode (empty when
// none): serial number, EUI-64, PSID and MSID. Pure apart from rng; the configuration is not
// changed: when plan.advance is set, the caller records nextSerial before the disk may run.
IdentityPlan PlanProductionInfo(PRODUCTIONCONFIG& record, const PRODUCTIONCONFIG& config, const DISKINFO& disk,
                                const QString& barcode, QRandomGenerator& rng);

// Reserves serial numbers of the range: numbers are the ones about to be handed out, in order,
// and nextSerial the range's value after them, recorded in the configuration file. Returns false
// (and logs a line naming the file) when it could not be written: none of the numbers may be
// used. Every number the station hands out from a range passes through here first.
using SerialRecorder = std::function<bool(const QStringList& numbers, const QString& nextSerial)>;
bool ReserveSerialNumbers(const QString& configFile, const QStringList& numbers, const QString& nextSerial);

// The whole identity step of one disk: plan, then record the range's next number through
// recorder, then advance sn_begin in config. False when the disk must be left out.
bool MakeProductionInfo(PRODUCTIONCONFIG& record, PRODUCTIONCONFIG& config, const DISKINFO& disk,
                        const QString& barcode, const SerialRecorder& recorder, QRandomGenerator& rng);
