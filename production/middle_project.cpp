// Firmware choice, NAND identification and production identity: the decisions of a run that
// depend on the project, the NAND found on the disk and the configuration.
#include "production/middle_project.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "config/config_layout.h"
#include "device/nand_id.h"
#include "util/platform.h"
#include "util/tool.h"
#include "util/utf16.h"

// Returned in place of a path when an automatic choice finds no image, so callers show and test
// this text wherever a path would be.
const char* const RdtAutoSelectFail = "Auto Select RDT FW Fail";
const char* const FtkAutoSelectFail = "Auto Select FTK FW Fail";

namespace {

// A configured name containing this marker anywhere switches that image from the named file to the
// choice by project and NAND.
const QString AutoSelect = QStringLiteral("(AutoSelect)");

bool IsTamberPlus(int project)
{
    return project == PROJECT::TamberPlus1 || project == PROJECT::TamberPlus2;
}

// The name is joined to the firmware folder and then matched against the folder's files ignoring
// case.
QString FwPath(const FwChoice& choice, const QString& name)
{
    // No image named is no path: the folder itself would otherwise be taken, and shown, as the
    // image ("FW : FW_Demo").
    if (name.trimmed().isEmpty())
        return QString();
    return Platform::findFileCaseInsensitive(Getfullpath(Platform::toPath(choice.fwFolder), name));
}

// The NAND token of the Corvin folder search.
QString NandToken(const NANDINFO& nand)
{
    // Unlisted makers fall back to "tsb". The B47R check runs after the switch, so it wins over
    // the maker's token. For example, Micron gives "b27b", but Micron with MinorID B47R gives
    // "b47r".
    QString token = QStringLiteral("tsb");
    switch (nand.MajorID) {
    case NAND_MAJORID::TOSHIBA: token = QStringLiteral("tsb"); break;
    case NAND_MAJORID::MICRON: token = QStringLiteral("b27b"); break;
    case NAND_MAJORID::SANDISK: token = QStringLiteral("sndk"); break;
    case NAND_MAJORID::HYNIX: token = QStringLiteral("hynx"); break;
    case NAND_MAJORID::YMTC: token = QStringLiteral("ymtc"); break;
    default: break;
    }
    if (nand.MinorID == NAND_MINORID::Micron_B47R)
        token = QStringLiteral("b47r");
    return token;
}

// The first "*.fw" of the firmware folder (in name order) holding every word, case-sensitively.
QString SearchFolder(const FwChoice& choice, const QStringList& words, const char* failure)
{
    // An empty name makes Getfullpath yield the folder itself. Each word is a substring test, so a
    // file such as "sndk_rdt_cmfg.fw" satisfies {"sndk", "rdt", "cmfg"}, while "SNDK_rdt_cmfg.fw"
    // does not.
    const QString folder = Getfullpath(Platform::toPath(choice.fwFolder), QString());
    for (const QString& name : Platform::listFiles(folder, QStringLiteral("*.fw"))) {
        bool all = true;
        for (const QString& word : words)
            all = all && name.contains(word, Qt::CaseSensitive);
        if (all)
            return Getfullpath(Platform::toPath(choice.fwFolder), name);
    }
    return QString::fromLatin1(failure);
}

QString TamberFtk(const NANDINFO& nand, int luns)
{
    // The LUN count matters only for Micron and Intel. Exactly one LUN picks the 1lun image, and
    // any other count, including 0, picks nlun. Intel shares the generic Micron images.
    const bool oneLun = luns == 1;
    switch (nand.MajorID) {
    case NAND_MAJORID::TOSHIBA: return QStringLiteral("ftkdisk_tb_tsb.fw");
    case NAND_MAJORID::MICRON:
        if (nand.MinorID == NAND_MINORID::Micron_B27A)
            return QStringLiteral("ftkdisk_tb_mu_b27a.fw");
        if (nand.MinorID == NAND_MINORID::Micron_B27B)
            return oneLun ? QStringLiteral("ftkdisk_tb_mu_b27b_1lun.fw") : QStringLiteral("ftkdisk_tb_mu_b27b_nlun.fw");
        return oneLun ? QStringLiteral("ftkdisk_tb_mu_1lun.fw") : QStringLiteral("ftkdisk_tb_mu_nlun.fw");
    case NAND_MAJORID::SANDISK: return QStringLiteral("ftkdisk_tb_sndk.fw");
    case NAND_MAJORID::HYNIX: return QStringLiteral("ftkdisk_tb_hynx.fw");
    case NAND_MAJORID::YMTC: return QStringLiteral("ftkdisk_tb_ymtc.fw");
    case NAND_MAJORID::INTEL:
        return oneLun ? QStringLiteral("ftkdisk_tb_mu_1lun.fw") : QStringLiteral("ftkdisk_tb_mu_nlun.fw");
    default: return QString();
    }
}

QString TamberPlusFtk(const NANDINFO& nand)
{
    // An unlisted maker gives an empty name, which GetFtkFwFile turns into FtkAutoSelectFail.
    switch (nand.MajorID) {
    case NAND_MAJORID::TOSHIBA: return QStringLiteral("ftkdisk_tp_tsb_cmfg.fw");
    case NAND_MAJORID::MICRON:
        return nand.MinorID == NAND_MINORID::Micron_B47R ? QStringLiteral("ftkdisk_tp_mu_b47r_cmfg.fw")
                                                         : QStringLiteral("ftkdisk_tp_mu_cmfg.fw");
    case NAND_MAJORID::SANDISK: return QStringLiteral("ftkdisk_tp_sndk_cmfg.fw");
    case NAND_MAJORID::HYNIX: return QStringLiteral("ftkdisk_tp_hynx_cmfg.fw");
    case NAND_MAJORID::YMTC: return QStringLiteral("ftkdisk_tp_ymtc_cmfg.fw");
    default: return QString();
    }
}

}  // namespace

// ---- NAND identification ----

void GetNandInfo(const uint8_t* ids, NANDINFO& nand)
{
    // The DISKINFO overload below feeds this one the disk's nand_devids, so both decode the same
    // way.
    nand = IdentifyNand(ids);
}

NANDINFO GetNandInfo(const DISKINFO& disk)
{
    NANDINFO nand;
    GetNandInfo(disk.nand_devids, nand);
    return nand;
}

// ---- download parameters ----

int GetCommit(const DISKINFO& disk, bool isProgrammer, int project)
{
    // RDT and FTK downloads always commit 1. For example, Tamber with a boot version containing
    // "1.0.0.d" gives 3, and Tamber Plus gives 1 only over USB_ASM or USB_JMI with "1.0.0.f",
    // otherwise 3.
    if (!isProgrammer)
        return 1;
    const QString version = Utf16Field(disk.FWVersion);
    if (project == PROJECT::Tamber)
        return version.contains(QLatin1String("1.0.0.d")) ? 3 : 1;
    if (IsTamberPlus(project)) {
        const bool usb = disk.iCmdType == CMDTYPE::USB_ASM || disk.iCmdType == CMDTYPE::USB_JMI;
        return usb && version.contains(QLatin1String("1.0.0.f")) ? 1 : 3;
    }
    return 1;
}

int SetPowerOffOnSec(const DISKINFO&)
{
    // The same 10 seconds for every disk; the record is not read.
    return 10;
}

// ---- image choice ----

FwChoice MakeFwChoice(const PRODUCTIONCONFIG& config, int project, const QString& fwFolder)
{
    // The configured names are copied once, so the choice functions read only this struct and the
    // disk.
    FwChoice choice;
    choice.project = project;
    choice.fwFolder = fwFolder;
    choice.programmerFile = ConfigText(config.programmer_file);
    choice.rdtFile = ConfigText(config.rdt_fw_file);
    choice.ftkFile = ConfigText(config.ftk_fw_file);
    return choice;
}

QString GetProgrammerFile(const FwChoice& choice, const DISKINFO& disk)
{
    // A name without the marker is used as typed, for any project.
    if (!choice.programmerFile.contains(AutoSelect))
        return FwPath(choice, choice.programmerFile);
    const QString version = Utf16Field(disk.FWVersion);
    // The programmer image follows the boot ROM version text. For example, Tamber "1.0.0.d" gives
    // programmer_tb_v1.fw, and any other version gives v2.
    if (choice.project == PROJECT::Tamber)
        return FwPath(choice, version.contains(QLatin1String("1.0.0.d")) ? QStringLiteral("programmer_tb_v1.fw")
                                                                         : QStringLiteral("programmer_tb_v2.fw"));
    if (IsTamberPlus(choice.project))
        return FwPath(choice, version.contains(QLatin1String("1.0.0.f")) ? QStringLiteral("programmer_tp_v1.fw")
                                                                         : QStringLiteral("programmer_tp_v2.fw"));
    return FwPath(choice, choice.programmerFile);
}

QString GetRdtFwFile(const FwChoice& choice, const DISKINFO& disk)
{
    const NANDINFO nand = GetNandInfo(disk);
    if (!choice.rdtFile.contains(AutoSelect))
        return FwPath(choice, choice.rdtFile);
    // Tamber and Tamber Plus share one RDT image whatever the NAND. Other projects search the
    // folder by NAND token, "rdt" and "cmfg".
    if (choice.project == PROJECT::Tamber || IsTamberPlus(choice.project))
        return FwPath(choice, QStringLiteral("rdt_tb_tp.fw"));
    return SearchFolder(choice, {NandToken(nand), QStringLiteral("rdt"), QStringLiteral("cmfg")}, RdtAutoSelectFail);
}

QString GetFtkFwFile(const FwChoice& choice, const DISKINFO& disk)
{
    const NANDINFO nand = GetNandInfo(disk);
    if (!choice.ftkFile.contains(AutoSelect))
        return FwPath(choice, choice.ftkFile);
    QString name;
    // Tamber picks by maker and LUN count, Tamber Plus by maker alone, and other projects by
    // folder search with "cmfg" and "cdisk".
    if (choice.project == PROJECT::Tamber)
        name = TamberFtk(nand, disk.MpInfo.luncnts);
    else if (IsTamberPlus(choice.project))
        name = TamberPlusFtk(nand);
    else
        return SearchFolder(choice, {NandToken(nand), QStringLiteral("cmfg"), QStringLiteral("cdisk")}, FtkAutoSelectFail);
    // An empty name becomes the failure text, rather than going to FwPath, which would give an
    // empty path.
    return name.isEmpty() ? QString::fromLatin1(FtkAutoSelectFail) : FwPath(choice, name);
}

// ---- version inside an image ----

QString FindFWVersionInBytes(const QByteArray& bytes)
{
    // The printable rendering: every byte outside printable ASCII becomes an escape, so it ends
    // any run of word characters.
    QByteArray text;
    // Printable bytes take one character and escaped ones take two or four, so the quarter extra
    // only spares reallocation for mostly printable images.
    text.reserve(bytes.size() + bytes.size() / 4);
    static const char hexDigits[] = "0123456789abcdef";
    for (char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b == '\\') {
            text += "\\\\";
        } else if (b == '\t') {
            text += "\\t";
        } else if (b == '\n') {
            text += "\\n";
        } else if (b == '\r') {
            text += "\\r";
        } else if (b >= 0x20 && b <= 0x7E) {
            text += char(b);
        } else {
            // Two lower-case hex digits per byte. For example, byte 0x9C becomes "\x9c".
            text += "\\x";
            text += hexDigits[b >> 4];
            text += hexDigits[b & 0xF];
        }
    }
    // The match is 'r', one word character, then three dot-led runs that may be empty. For
    // example, "xr1.0.0.f2\x00" yields "r1.0.0.f2". A longer "r1.2.3.4.5" matches only up to "4".
    static const QRegularExpression pattern(
        QStringLiteral("r[A-Za-z0-9_]\\.[A-Za-z0-9_]*\\.[A-Za-z0-9_]*\\.[A-Za-z0-9_]*"));
    QString found;
    int count = 0;
    auto it = pattern.globalMatch(QString::fromLatin1(text));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // A second match makes the version ambiguous, so the result is empty. No match leaves
        // found empty as well.
        if (++count > 1)
            return QString();
        // mid(1) drops the leading "r".
        found = m.captured(0).mid(1);
    }
    return found;
}

bool FwImageExists(const QString& path)
{
    // QFileInfo::isFile is false for a folder and for a missing path, so the folder path of an
    // empty name never counts as an image.
    return QFileInfo(path).isFile();
}

QString FindFWVersionFromFWBin(const QString& path)
{
    QByteArray bytes;
    // Images are a few megabytes; a larger file is not an image.
    if (!Platform::readFile(path, qint64(512) * 1024 * 1024, &bytes))
        return QString();
    return FindFWVersionInBytes(bytes);
}
