// The calls the production layer makes: the ledger's say on a range number and the run record of
// a stored result, through the registry store and the loaded configuration's log folder.
#include <QFile>
#include <cstring>

#include "records/run_records.h"
#include "records/serial_ledger.h"
#include "records/station_records.h"
#include "records_support.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"
#include "util/utf16.h"

namespace {

// Clears all N bytes, then copies at most N-1 characters, so the last byte always stays zero and a
// longer text is cut; with N = 8, "SN00000042" is stored as "SN00000".
template <size_t N>
void setAscii(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    std::strncpy(field, text, N - 1);
}

// Each test gets a fresh temporary folder, no registry file, and the global log folder pointed
// into that folder; config holds only a serial mask and a range end, and every ledger call below
// keys its range by it.
class StationRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Removing the registry file means no setting left by an earlier test, such as the local
        // ledger or a PostgreSQL host, is read.
        QFile::remove(Platform::registryFile());
        // ProgramInfo is program-wide state, so its log folder is saved here and put back in
        // TearDown for the tests that run after.
        savedLogFolder = ProgramInfo.Log_Folder;
        ProgramInfo.Log_Folder = dir.filePath(QStringLiteral("Logs"));
        setAscii(config.sn_mask, "SN########");
        setAscii(config.sn_end, "SN00000100");
    }
    void TearDown() override
    {
        ProgramInfo.Log_Folder = savedLogFolder;
        QFile::remove(Platform::registryFile());
    }
    QTemporaryDir dir;
    QString savedLogFolder;
    // Value-initialised, so every field SetUp does not set is zero.
    PRODUCTIONCONFIG config{};
};

}  // namespace

TEST_F(StationRecords, ARecordTakesTheIdentityTheDiskAndTheFacts)
{
    DISKINFO disk{};
    // The disk's port (12) and the facts' port (5) differ on purpose: the record keeps the first
    // as portId and the second as port.
    disk.iPort = 12;
    SetUtf16Field(disk.FWVersion, QStringLiteral("R0315A0"));
    SetUtf16Field(disk.ModelName, QStringLiteral("Disk Model"));
    SetUtf16Field(disk.eui64, QStringLiteral("0000000000000000"));
    PRODUCTIONCONFIG identity{};
    setAscii(identity.sn_begin, "SN00000042");
    setAscii(identity.gen_eui64, "1A2B3C0000000042");
    setAscii(identity.work_order, "WO-9");
    RunFacts facts;
    facts.port = 5;
    facts.state = QStringLiteral("FT2");
    facts.configFile = QStringLiteral("Demo_Corvin.ini");
    facts.resultCode = 0x4001;
    facts.resultText = QStringLiteral("FW file lost");
    facts.fwImages = QStringList{QStringLiteral("FTK_cv.fw")};
    facts.nandType = QStringLiteral("TSB_BICS5");
    facts.barcode = QStringLiteral("LOT1-SN00000042");
    facts.endedAt = QDateTime::currentDateTime();
    // Starting 125 seconds before the end gives the expected elapsedSeconds of 125.
    facts.startedAt = facts.endedAt.addSecs(-125);

    const RunRecord r = RunRecordOf(disk, identity, facts);
    EXPECT_EQ(r.serial, QStringLiteral("SN00000042"));
    EXPECT_EQ(r.eui64, QStringLiteral("1A2B3C0000000042"));
    EXPECT_EQ(r.workOrder, QStringLiteral("WO-9"));
    EXPECT_EQ(r.model, QStringLiteral("Disk Model"));
    EXPECT_EQ(r.targetModel, QString());  // no configured model name
    EXPECT_EQ(r.fwVersion, QStringLiteral("R0315A0"));
    EXPECT_EQ(r.port, 5);
    EXPECT_EQ(r.portId, 12);
    EXPECT_EQ(r.elapsedSeconds, 125);
    EXPECT_EQ(r.resultCode, 0x4001);
    EXPECT_EQ(r.fwImages, facts.fwImages);
    EXPECT_EQ(r.barcode, facts.barcode);

    // The configuration's model name is the target, never taken for what the disk reported (an
    // FT1 or failed disk is no finished product).
    setAscii(identity.model_name, "OEM Model");
    // Zeroing the first character makes the generated EUI-64 an empty text; the record's eui64 is
    // then expected to equal the disk's reported field.
    identity.gen_eui64[0] = 0;
    const RunRecord own = RunRecordOf(disk, identity, facts);
    EXPECT_EQ(own.model, QStringLiteral("Disk Model"));
    EXPECT_EQ(own.targetModel, QStringLiteral("OEM Model"));
    EXPECT_EQ(own.eui64, QStringLiteral("0000000000000000"));
}

TEST_F(StationRecords, WithNoSetUpAStoredResultLandsInTheLogFolderAndNumbersAreNotChecked)
{
    DISKINFO disk{};
    PRODUCTIONCONFIG identity{};
    setAscii(identity.sn_begin, "SN00000007");
    RunFacts facts;
    facts.port = 0;
    facts.state = QStringLiteral("FT1");
    // With no registry settings the result is kept by the journal, which delivers it to the
    // database on its own; waitDelivered blocks up to 20 seconds for that and the assertion prints
    // the last error if it times out.
    ASSERT_EQ(StationRecordResult(disk, identity, facts), RunRecords::Kept::Journal);
    ASSERT_TRUE(RunRecords::instance().waitDelivered(20000)) << RunRecords::instance().lastError().toStdString();
    RecordsSettings s;
    // The database is looked for under the log folder with this fixed file name, which is where
    // the record is expected to land.
    s.sqliteFile = ProgramInfo.Log_Folder + QStringLiteral("/Zentrova_Records.db");
    DbReader reader(s);
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(*) FROM run_records WHERE serial = 'SN00000007'")), 1);

    // The configuration's own rules decide alone: the same number twice is no refusal.
    EXPECT_EQ(StationLedgerReserve(0, config, QStringLiteral("SN00000007")), LedgerAnswer::Given);
    // Two ports get the same number; with no ledger set up both are Given.
    EXPECT_EQ(StationLedgerReserve(1, config, QStringLiteral("SN00000007")), LedgerAnswer::Given);
}

TEST_F(StationRecords, TheLocalLedgerRefusesANumberTwice)
{
    // The local ledger is switched on in the registry before the first reservation.
    Reg_SetItem(RegKey, RecordsReg::LocalLedger, 1);
    ProgramInfo.Log_Folder = dir.filePath(QStringLiteral("Logs2"));  // settings are read again
    // Port 0 takes SN00000001, so port 1 asking for it gets Taken while a different number is
    // still Given.
    EXPECT_EQ(StationLedgerReserve(0, config, QStringLiteral("SN00000001")), LedgerAnswer::Given);
    EXPECT_EQ(StationLedgerReserve(1, config, QStringLiteral("SN00000001")), LedgerAnswer::Taken);
    EXPECT_EQ(StationLedgerReserve(1, config, QStringLiteral("SN00000002")), LedgerAnswer::Given);
}

TEST_F(StationRecords, TwoStationsOnOnePostgreSQLNeverShareANumber)
{
    RecordsSettings s;
    RECORDS_SETTINGS_OR_SKIP(Backend::PostgreSQL, dir.path(), QStringLiteral("Station-1"), s);
    // The registry is pointed at the server, port and database that s names, so this station's
    // ledger and the SerialLedger built below share one store.
    Reg_SetItem(RegKey, RecordsReg::Station, QStringLiteral("Station-1"));
    Reg_SetItem(RegKey, RecordsReg::PgHost, s.pgHost);
    Reg_SetItem(RegKey, RecordsReg::PgPort, s.pgPort);
    Reg_SetItem(RegKey, RecordsReg::PgDatabase, s.pgDatabase);
    ProgramInfo.Log_Folder = dir.filePath(QStringLiteral("Logs3"));
    EXPECT_EQ(StationLedgerReserve(0, config, QStringLiteral("SN00000001")), LedgerAnswer::Given);

    // The other station, loaded with the same range.
    SerialLedger other(otherStation(s, dir.filePath(QStringLiteral("other")), QStringLiteral("Station-2")));
    // The second station asks for the number Station-1 already holds and is refused, with
    // Station-1 reported as the issuer.
    const SerialReservation answer = other.reserve(SerialRangeKey(config), QStringLiteral("SN00000001"));
    EXPECT_EQ(answer.outcome, SerialReservation::Refused);
    EXPECT_EQ(answer.issuer, QStringLiteral("Station-1"));
    // Station-2 takes SN00000002 first, so Station-1's later request for it comes back Taken.
    EXPECT_TRUE(other.reserve(SerialRangeKey(config), QStringLiteral("SN00000002")).ok());
    EXPECT_EQ(StationLedgerReserve(0, config, QStringLiteral("SN00000002")), LedgerAnswer::Taken);
}
