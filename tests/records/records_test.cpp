// Run records: the JSON line, the journal, and delivery to the database.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>
#include <limits>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>
#include <vector>

#include "records/run_journal.h"
#include "records/run_records.h"
#include "records_support.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"

namespace {

// Reads up to 16 MiB (1 << 24 bytes) of the file into data, which starts empty. The success flag
// of readFile is dropped, so callers see only the bytes it left behind.
QByteArray fileBytes(const QString& path)
{
    QByteArray data;
    Platform::readFile(path, 1 << 24, &data);
    return data;
}

}  // namespace

// Serializes a record whose texts need escaping, parses the line back, and then compares the
// re-serialized bytes. That single comparison covers every field at once; the EXPECTs that follow
// name a few fields for clearer failures.
TEST(RunRecordJson, EveryFieldSurvivesTheJournalLine)
{
    RunRecord r = sampleRecord(QStringLiteral("SN0000012F"), 0x4001);
    r.recordId = NewRecordId();
    // A non-ASCII letter and double quotes check that the station text is escaped and read back
    // intact.
    r.station = QStringLiteral("Line1-St\u00e4tion \"3\"");
    // The newline in the barcode must be escaped in the line, because a raw newline would split
    // one journal record into two torn lines.
    r.barcode = QStringLiteral("LOT7,\nSN");
    r.targetModel = QStringLiteral("ZV-512 Pro");
    RunRecord back;
    ASSERT_TRUE(RunRecordFromJson(RunRecordToJson(r), &back));
    EXPECT_EQ(RunRecordToJson(back), RunRecordToJson(r));
    EXPECT_FALSE(RunRecordToJson(r).contains('\n'));  // one record, one line
    EXPECT_EQ(back.startedAt, r.startedAt);
    EXPECT_EQ(back.fwImages, r.fwImages);
    EXPECT_EQ(back.targetModel, r.targetModel);
    // The day text is today's local date in yyyy-MM-dd form, for example 2026-03-29, because the
    // sample record's times lie today.
    EXPECT_EQ(back.day(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));

    // A line journalled before the target model existed is still a record, with none.
    QByteArray old = RunRecordToJson(r);
    // Removing the key together with its leading comma keeps the object valid. This only works
    // because target_model is not the first key and because its value is matched byte for byte.
    old.replace(",\"target_model\":\"ZV-512 Pro\"", "");
    ASSERT_FALSE(old.contains("target_model"));
    ASSERT_TRUE(RunRecordFromJson(old, &back));
    // A missing key reads as an empty target model, while the fields that are still present, such
    // as model, keep their values.
    EXPECT_EQ(back.targetModel, QString());
    EXPECT_EQ(back.model, r.model);
}

// A record line is what a JSON writer makes of it: re-writing the parsed line gives the same bytes
// (keys in order, texts escaped alike), whatever the texts hold.
TEST(RunRecordJson, LinesAreCanonicalJson)
{
    // The texts cover a null string, quote, backslash and solidus, the short escapes, raw control
    // bytes with length 7 given explicitly, CJK, an emoji outside the BMP, a lone high surrogate,
    // and a text that looks like JSON.
    const QString odd[] = {QString(), QStringLiteral("plain"), QStringLiteral("quote \" and back\\slash / solidus"),
                           QStringLiteral("tab\tnew\nline\rcr\bbs\fff"), QString::fromLatin1("\x01\x1f\x7f end", 7),
                           QStringLiteral("Zentrov\u00e1 \u53f0\u5317 \U0001F600"), QString(QChar(0xD800)),
                           QStringLiteral("{\"id\":1}")};
    for (const QString& text : odd) {
        // This is INT_MIN, written as -2147483647 - 1 because the literal 2147483648 does not fit
        // in int.
        RunRecord r = sampleRecord(QStringLiteral("SN1"), -2147483647 - 1);
        r.recordId = QStringLiteral("id-") + text;
        r.station = r.barcode = r.model = text;
        r.fwImages = QStringList{text, QStringLiteral("b.fw")};
        // The largest qint64 only survives if the number is carried as an integer and never passes
        // through a double.
        r.elapsedSeconds = std::numeric_limits<qint64>::max();
        const QByteArray line = RunRecordToJson(r);
        // With a null callback and exceptions turned off, bad input yields a discarded value
        // instead of throwing, so the is_object check reports the line itself.
        const nlohmann::json parsed = nlohmann::json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << line.toStdString();
        // dump() writes compact JSON with object keys in sorted order, so equal bytes mean the
        // line has that key order and that spacing and escaping.
        EXPECT_EQ(parsed.dump(), line.toStdString());
        RunRecord back;
        ASSERT_TRUE(RunRecordFromJson(line, &back));
        // The expected text is the original after a UTF-8 round trip, so a lone surrogate is
        // compared with what Qt's encoder makes of it.
        EXPECT_EQ(back.station, QString::fromUtf8(text.toUtf8()));
        EXPECT_EQ(back.fwImages.value(0), QString::fromUtf8(text.toUtf8()));
        EXPECT_EQ(back.resultCode, r.resultCode);
        EXPECT_EQ(back.elapsedSeconds, r.elapsedSeconds);
    }
    // An empty image list must be written as [] and an invalid start time as an empty string, and
    // the line must still be canonical.
    RunRecord none = sampleRecord(QStringLiteral("SN2"), 0);
    none.recordId = QStringLiteral("x");
    none.fwImages.clear();
    none.startedAt = QDateTime();
    const QByteArray line = RunRecordToJson(none);
    EXPECT_TRUE(line.contains("\"fw_images\":[]")) << line.toStdString();
    EXPECT_TRUE(line.contains("\"started_at\":\"\"")) << line.toStdString();
    EXPECT_EQ(nlohmann::json::parse(line.constBegin(), line.constEnd()).dump(), line.toStdString());
}

// Every line here must be refused: empty or torn input, JSON that is not an object, an object
// without an id, and an object whose id is empty.
TEST(RunRecordJson, TornAndForeignLinesAreNoRecords)
{
    const char* lines[] = {"", "{", "{\"id\":\"a\",\"serial\":", "[]", "42", "{\"serial\":\"SN1\"}", "{\"id\":\"\"}"};
    for (const char* line : lines) {
        RunRecord r;
        EXPECT_FALSE(RunRecordFromJson(QByteArray(line), &r)) << line;
    }
}

// Times are written with the local zone's offset, looked up once per stretch between two changes
// of the zone: every text equals converting that one time on its own, across changes of daylight
// saving time, in zones with half-hour and 45-minute offsets, and at the instants of the changes.
TEST(RecordTimeText, EqualsAConversionOfEachTimeOnItsOwn)
{
    // hadTz tells an unset TZ apart from one set to an empty value, so the restore at the end can
    // unset it or put the old value back.
    const QByteArray before = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    // These include half-hour, 45-minute and half-hour-DST zones, a zone with no changes, and a
    // POSIX rule string instead of a zone name.
    const char* const zones[] = {"Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Asia/Kolkata",
                                 "Asia/Kathmandu", "UTC", "CET-1CEST,M3.5.0,M10.5.0/3"};
    for (const char* zone : zones) {
        qputenv("TZ", zone);
        // A thread of its own: the stretches of a thread belong to the zone it has seen.
        std::thread([zone] {
            // This is the reference conversion: convert to local time, then pin that instant's own
            // offset, so the ISO text ends in +hh:mm with milliseconds.
            const auto exact = [](const QDateTime& t) {
                const QDateTime local = t.toLocalTime();
                return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
            };
            // Each of the three days gives 4 × 86400 / 1111, rounded up, which is 312 samples.
            // Their milliseconds are s % 1000, so s = 1111 gives .111.
            std::vector<QDateTime> times;
            for (const QDate& day : {QDate(2026, 3, 27), QDate(2026, 10, 23), QDate(2026, 4, 3)})
                for (qint64 s = 0; s < 4 * 86400; s += 1111)
                    times.push_back(QDateTime(day, QTime(0, 0), Qt::UTC).addSecs(s).addMSecs(s % 1000));
            // Far from now: zones with offsets of odd seconds, years of fewer digits.
            for (const QDate& day : {QDate(1850, 6, 1), QDate(1900, 1, 1), QDate(999, 12, 31), QDate(2100, 7, 1)})
                times.push_back(QDateTime(day, QTime(12, 34, 56, 789), Qt::UTC));
            // The changes themselves and the millisecond before each.
            for (QDateTime t = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);;) {
                // This walks forward through the system zone's transitions up to the end of 2027.
                // A zone with none, such as UTC, returns an invalid time and ends the loop at
                // once.
                const QTimeZone::OffsetData next = QTimeZone::systemTimeZone().nextTransition(t);
                if (!next.atUtc.isValid() || next.atUtc.date().year() > 2027)
                    break;
                times.push_back(next.atUtc);
                times.push_back(next.atUtc.addMSecs(-1));
                t = next.atUtc;
            }
            // QDateTime's == compares only instants, so the spec, offset and wall-clock fields are
            // checked as well.
            const auto same = [](const QDateTime& a, const QDateTime& b) {
                return a.isValid() == b.isValid() && a == b && a.timeSpec() == b.timeSpec()
                       && a.offsetFromUtc() == b.offsetFromUtc() && a.date() == b.date() && a.time() == b.time();
            };
            for (const QDateTime& t : times) {
                // The zone's offset cache belongs to this thread, so each zone starts with no
                // stretches left over from the zone before.
                EXPECT_EQ(RecordTimeText(t).toStdString(), exact(t).toStdString()) << zone;
                // Read back as Qt reads it.
                const QString text = RecordTimeText(t);
                // Reading back must match Qt's parse in spec and offset, not only in instant.
                EXPECT_TRUE(same(RecordTimeFromText(text), QDateTime::fromString(text, Qt::ISODateWithMs)))
                    << zone << " " << text.toStdString();
                // Times given with an offset, as read back from the database.
                const QDateTime given = t.toOffsetFromUtc(3600 + 1800);
                EXPECT_EQ(RecordTimeText(given).toStdString(), exact(given).toStdString()) << zone;
            }
        }).join();
    }
    // Restores TZ as it was, so later tests run in the caller's zone.
    if (hadTz)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
}

// Time texts of any other shape are read by Qt, as they always were.
TEST(RecordTimeText, OtherTextsAreReadAsBefore)
{
    // None of these has the exact shape that RecordTimeText writes: a missing colon, a space,
    // 24:00, 30 February, no milliseconds, an offset with 60 minutes, and so on. Each must be read
    // just as Qt reads it.
    for (const char* text : {"2026-03-29T01:59:59.999+00:00", "2026-03-29T24:00:00.000Z", "2026-02-30T10:00:00.000Z",
                             "2026-03-29T10:00:00.000+14:00", "2026-03-29T10:00:00.000-09:30", "2026-03-29T10:00:00Z",
                             "2026-03-29T10:00:00.000+0100", "2026-03-29 10:00:00.000Z", "x026-03-29T10:00:00.000Z",
                             "2026-03-29T10:00:00.000+01:60", "2026-03-29T10:00:00.000*01:00", "not a time at all......"}) {
        const QString t = QString::fromLatin1(text);
        const QDateTime ours = RecordTimeFromText(t);
        const QDateTime qt = QDateTime::fromString(t, Qt::ISODateWithMs);
        EXPECT_EQ(ours.isValid(), qt.isValid()) << text;
        // Values are only compared where both sides parsed. The validity check above already
        // covers the cases where neither did.
        if (ours.isValid() && qt.isValid()) {
            EXPECT_EQ(ours, qt) << text;
            EXPECT_EQ(ours.timeSpec(), qt.timeSpec()) << text;
            EXPECT_EQ(ours.offsetFromUtc(), qt.offsetFromUtc()) << text;
        }
    }
}

TEST(RunJournal, ATornLastLineIsCutAndDeliveryEmptiesTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.journal"));
    {
        // The scope closes this journal before the torn bytes are appended behind its back.
        RunJournal j(path);
        QString error;
        ASSERT_TRUE(j.open(&error)) << error.toStdString();
        ASSERT_TRUE(j.append("one", &error));
        ASSERT_TRUE(j.append("two", &error));
    }
    // A crash in the middle of the third append.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // The third line is left without its newline, the way an interrupted append leaves it.
    f.write("{\"id\":\"thr");
    f.close();

    RunJournal j(path);
    QString error;
    ASSERT_TRUE(j.open(&error));
    // Opening cuts the torn tail back to the last newline, leaving the two complete lines, 8 bytes
    // in all.
    EXPECT_EQ(fileBytes(path), QByteArray("one\ntwo\n"));
    ASSERT_TRUE(j.append("three", &error));
    qint64 end = 0;
    // At most 2 lines come back, and end is set to the byte after the last of them: "one\n" +
    // "two\n" = 8. markDelivered then stores that offset as text in the mark file.
    QVector<QByteArray> lines = j.pending(2, &end);
    EXPECT_EQ(lines, (QVector<QByteArray>{"one", "two"}));
    ASSERT_TRUE(j.markDelivered(end, &error));
    EXPECT_EQ(fileBytes(j.markPath()), QByteArray("8"));

    // A new journal object (a restart) continues after the mark.
    RunJournal again(path);
    ASSERT_TRUE(again.open(&error));
    lines = again.pending(10, &end);
    EXPECT_EQ(lines, QVector<QByteArray>{"three"});
    // Delivering everything empties the journal and sets the mark back to 0, so later offsets
    // count from the new start of the file.
    ASSERT_TRUE(again.markDelivered(end, &error));
    EXPECT_EQ(again.pendingBytes(), 0);
    EXPECT_EQ(fileBytes(path), QByteArray());
    EXPECT_EQ(fileBytes(again.markPath()), QByteArray("0"));
}

TEST(RunJournal, AMarkBeyondTheFileMeansEverythingIsNew)
{
    // The journal was emptied and the process died before the mark followed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("j.journal"));
    // The mark says 500 while the journal holds only 4 bytes, which is the state left when the
    // journal was emptied before the mark was written.
    ASSERT_TRUE(Platform::writeFileAtomic(path, "a\nb\n"));
    ASSERT_TRUE(Platform::writeFileAtomic(path + QStringLiteral(".sent"), "500"));
    RunJournal j(path);
    QString error;
    ASSERT_TRUE(j.open(&error));
    qint64 end = 0;
    // A mark past the end of the file is taken as stale, so reading starts again from byte 0.
    EXPECT_EQ(j.pending(10, &end), (QVector<QByteArray>{"a", "b"}));
}

TEST(RunJournal, AnotherUsersLinkIsReplacedNeverTruncated)
{
    // Giving a link to another user needs root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to make another user's link";
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim"));
    ASSERT_TRUE(Platform::writeFileAtomic(victim, "precious\n"));
    const QString path = dir.filePath(QStringLiteral("j.journal"));
    ASSERT_TRUE(QFile::link(victim, path));
    // lchown changes the owner of the link itself and leaves the target alone, so the journal path
    // becomes a link that belongs to uid 65534.
    ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    RunJournal j(path);
    QString error;
    ASSERT_TRUE(j.open(&error)) << error.toStdString();
    ASSERT_TRUE(j.append("one", &error));
    // An end of 4 is the length of "one\n", so the whole journal counts as delivered and is
    // started again. The linked file must keep its bytes, and the path must be a link no more.
    ASSERT_TRUE(j.markDelivered(4, &error)) << error.toStdString();  // delivered: the file starts again
    EXPECT_EQ(fileBytes(victim), QByteArray("precious\n"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
}

class RunRecordsSQLite : public ::testing::Test {
protected:
    // SetUp saves the global log folder for TearDown and removes the registry file, so that
    // unconfigured stores and RecordsSettingsFromRegistry see no values from an earlier test.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        savedLogFolder = ProgramInfo.Log_Folder;
        QFile::remove(Platform::registryFile());
    }
    void TearDown() override { ProgramInfo.Log_Folder = savedLogFolder; }
    QTemporaryDir dir;
    QString savedLogFolder;
};

TEST_F(RunRecordsSQLite, WithNoSetUpRecordsLandInTheLogFolderSQLiteFile)
{
    ProgramInfo.Log_Folder = dir.filePath(QStringLiteral("Logs"));
    // Three records go in, and only SN2 gets a nonzero result code, so the history check below can
    // tell the rows apart.
    RunRecords records;  // not configured: follows the registry store and the log folder
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(records.append(sampleRecord(QStringLiteral("SN%1").arg(i), i == 2 ? 0x4001 : 0)));
    ASSERT_TRUE(records.waitDelivered(20000)) << records.lastError().toStdString();
    records.stop();

    // With no settings, the store is this file in the log folder.
    const QString file = ProgramInfo.Log_Folder + QStringLiteral("/Zentrova_Records.db");
    ASSERT_TRUE(QFileInfo(file).isFile());
    RecordsSettings s;
    s.sqliteFile = file;
    DbReader reader(s);
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(*) FROM run_records")), 3);
    // A station without a name is recorded under the machine's host name.
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(*) FROM run_records WHERE station = ?"),
                           {QSysInfo::machineHostName()}),
              3);
    EXPECT_EQ(reader.column(QStringLiteral("PRAGMA journal_mode")), QStringList{QStringLiteral("wal")});
    QVector<RunRecord> history;
    QString error;
    ASSERT_TRUE(reader.db.history(QStringLiteral("SN2"), &history, &error));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].resultCode, 0x4001);
    // The image list and a port id of 11 must come back as sampleRecord sets them.
    EXPECT_EQ(history[0].fwImages, sampleRecord(QString()).fwImages);
    EXPECT_EQ(history[0].portId, 11);
}

TEST_F(RunRecordsSQLite, TheRegistryNamesTheStation)
{
    // The station name is written to the registry and then read back through the settings made for
    // this folder.
    Reg_SetItem(RegKey, RecordsReg::Station, QStringLiteral("Line2-A"));
    const RecordsSettings s = RecordsSettingsFromRegistry(dir.path());
    EXPECT_EQ(s.station, QStringLiteral("Line2-A"));
    EXPECT_FALSE(s.postgres());
    EXPECT_EQ(s.sqliteFile, dir.path() + QStringLiteral("/Zentrova_Records.db"));
}

TEST_F(RunRecordsSQLite, ADatabaseThatFailsNeitherBlocksNorLosesRecords)
{
    // The database's folder is a file: every open fails until the settings are mended.
    ASSERT_TRUE(Platform::writeFileAtomic(dir.filePath(QStringLiteral("blocker")), "x"));
    // The database path lies under a regular file, so SQLite can never create it.
    RecordsSettings broken = stationSettings(Backend::SQLite, dir.path(), QStringLiteral("St1"));
    broken.sqliteFile = dir.filePath(QStringLiteral("blocker/records.db"));
    RunRecords records;
    records.configure(broken);
    QElapsedTimer timer;
    timer.start();
    // Appends only write to the journal, so 20 of them must finish in under 2 s even though every
    // delivery fails.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(records.append(sampleRecord(QStringLiteral("SN%1").arg(i))));
    EXPECT_LT(timer.elapsed(), 2000);
    // The pause gives delivery time to fail at least once before the pending bytes and the last
    // error are checked.
    QThread::msleep(300);
    EXPECT_GT(records.pendingBytes(), 0);
    EXPECT_FALSE(records.lastError().isEmpty());
    // The station's window shows it, with the records waiting, counted again at every try.
    auto awayNotice = [] {
        for (const StationNotices::Notice& n : StationNotices::Snapshot())
            if (n.key == QLatin1String("records.away"))
                return n.text;
        return QString();
    };
    QElapsedTimer noticed;
    noticed.start();
    // Polls every 20 ms, for up to 10 s, until a try has counted all 20 waiting records.
    while (!awayNotice().contains(QStringLiteral("20 record(s) wait")) && noticed.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(awayNotice().contains(QStringLiteral("20 record(s) wait"))) << awayNotice().toStdString();
    EXPECT_TRUE(awayNotice().contains(broken.describe())) << awayNotice().toStdString();

    const RecordsSettings mended = stationSettings(Backend::SQLite, dir.path(), QStringLiteral("St1"));
    // The mended settings use the same folder and so the same journal, and every waiting record
    // must now be delivered.
    records.configure(mended);  // same journal, a database that works
    ASSERT_TRUE(records.waitDelivered(20000)) << records.lastError().toStdString();
    EXPECT_EQ(awayNotice(), QString());
    records.stop();
    DbReader reader(mended);
    // Twenty distinct serials and twenty rows together mean that each record was stored exactly
    // once.
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(DISTINCT serial) FROM run_records")), 20);
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(*) FROM run_records")), 20);
}

// A log folder that cannot be written loses no record: it waits in the station folder's journal,
// said so on the port's side (the outcome) and in a station notice, and moves to the log folder's
// journal, and on to the database, once that folder can be written again.
TEST_F(RunRecordsSQLite, RecordsWaitInTheStationFolderUntilTheLogFolderCanBeWrittenAgain)
{
    // Clearing the notices first keeps record.* keys left by other tests out of the checks below.
    StationNotices::Reset();
    const QString logs = dir.filePath(QStringLiteral("Logs"));
    // A regular file stands where the log folder should be, so its journal cannot be made and
    // records fall back to the station folder's journal.
    ASSERT_TRUE(Platform::writeFileAtomic(logs, "a file where the log folder should be"));
    RecordsSettings s = stationSettings(Backend::SQLite, logs, QStringLiteral("St1"));
    s.fallbackJournalFile = dir.filePath(QStringLiteral("station/Zentrova_Records/Zentrova_Records.journal"));
    RunRecords records;
    records.configure(s);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(records.appendRecord(sampleRecord(QStringLiteral("SN%1").arg(i))), RunRecords::Kept::Waiting);
    EXPECT_TRUE(RunJournal::pendingOnDisk(s.fallbackJournalFile));
    QStringList keys;
    for (const StationNotices::Notice& n : StationNotices::Snapshot())
        keys << n.key;
    EXPECT_TRUE(keys.contains(QStringLiteral("record.waiting"))) << keys.join(',').toStdString();
    EXPECT_TRUE(keys.contains(QStringLiteral("record.journal"))) << keys.join(',').toStdString();
    // While the log folder is blocked, nothing reaches the database.
    EXPECT_FALSE(records.waitDelivered(300));

    // Once the file is replaced by a directory, waiting records must move from the fallback
    // journal to the log folder's journal and on to the database.
    ASSERT_TRUE(QFile::remove(logs));
    ASSERT_TRUE(QDir().mkpath(logs));
    ASSERT_TRUE(records.waitDelivered(20000)) << records.lastError().toStdString();
    records.stop();
    DbReader reader(s);
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(DISTINCT serial) FROM run_records")), 5);
    // Afterwards the fallback journal holds nothing pending and every record.* notice is gone.
    EXPECT_FALSE(RunJournal::pendingOnDisk(s.fallbackJournalFile));
    for (const StationNotices::Notice& n : StationNotices::Snapshot())
        EXPECT_FALSE(n.key.startsWith(QStringLiteral("record."))) << n.key.toStdString();
    StationNotices::Reset();
}

// Records an earlier run left in the journal go out when the station starts, not with the next
// run's first record.
TEST_F(RunRecordsSQLite, JournalledRecordsGoOutAtStartWithoutANewRecord)
{
    ProgramInfo.Log_Folder = dir.filePath(QStringLiteral("Logs"));
    const RecordsSettings s = RecordsSettingsFromRegistry(ProgramInfo.Log_Folder);
    {
        // Eight records are written straight into the journal that an unconfigured store uses,
        // standing for what an earlier run left behind.
        RunJournal left(s.journalFile);
        QString error;
        ASSERT_TRUE(left.open(&error)) << error.toStdString();
        for (int i = 0; i < 8; ++i) {
            RunRecord r = sampleRecord(QStringLiteral("SN%1").arg(i));
            r.recordId = NewRecordId();
            ASSERT_TRUE(left.append(RunRecordToJson(r), &error));
        }
    }
    RunRecords records;  // a new start of the station: not configured, follows the log folder
    // Without resumePending, the leftover records stay in the journal for at least 100 ms.
    EXPECT_FALSE(records.waitDelivered(100));
    records.resumePending();
    ASSERT_TRUE(records.waitDelivered(20000)) << records.lastError().toStdString();
    records.stop();
    DbReader reader(s);
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(*) FROM run_records")), 8);

    // Nothing pending: nothing is started and nothing is made.
    const QString other = dir.filePath(QStringLiteral("Other"));
    // The new log folder does not exist yet, so resumePending finds nothing pending and must not
    // create it.
    ProgramInfo.Log_Folder = other;
    RunRecords idle;
    idle.resumePending();
    EXPECT_FALSE(QFileInfo::exists(other));
}

TEST_F(RunRecordsSQLite, ARecordSentAgainIsStoredOnce)
{
    const RecordsSettings s = stationSettings(Backend::SQLite, dir.path(), QStringLiteral("St1"));
    RecordsDb db(s);
    QString error;
    ASSERT_TRUE(db.open(&error)) << error.toStdString();
    QVector<RunRecord> batch;
    for (int i = 0; i < 5; ++i) {
        batch << sampleRecord(QStringLiteral("SN%1").arg(i));
        batch.last().recordId = NewRecordId();
        batch.last().station = s.station;
    }
    ASSERT_TRUE(db.insert(batch, &error)) << error.toStdString();
    // batch.mid(2) sends SN2 to SN4 again with the same record ids, and those rows are stored only
    // once.
    ASSERT_TRUE(db.insert(batch.mid(2), &error)) << error.toStdString();  // a crash before the mark
    DbReader reader(s);
    EXPECT_EQ(reader.count(QStringLiteral("SELECT COUNT(*) FROM run_records")), 5);
}

TEST(RecordsSettings, ThePasswordComesOnlyFromAPrivateFileAndIsNeverDescribed)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pw"));
    // Mode 0600 and a trailing CR LF: only the line ending is stripped.
    ASSERT_TRUE(Platform::writeFileAtomic(file, "s3cret-Pw\r\n", 0600));
    QString error;
    EXPECT_EQ(ReadPasswordFile(file, &error), QStringLiteral("s3cret-Pw"));
    EXPECT_TRUE(error.isEmpty());
    // Refused: readable or writable by others, owned by another user (even with mode 0600), no
    // regular file.
    struct Refusal {
        const char* name;
        QFile::Permissions permissions;
        bool otherOwner;
        const char* why;
    };
    // Each case names the setup, and the error must contain its why text without ever showing the
    // password.
    const Refusal refusals[] = {
        {"readable by others", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther, false, "read or written by others"},
        {"group-readable", QFile::ReadOwner | QFile::ReadGroup, false, "read or written by others"},
        {"writable by others", QFile::ReadOwner | QFile::WriteOther, false, "read or written by others"},
        {"another user's 0600 file", QFile::ReadOwner | QFile::WriteOwner, true, "belongs to user id"},
    };
    for (const Refusal& r : refusals) {
        const QString other = dir.filePath(QString::fromLatin1(r.name));
        ASSERT_TRUE(Platform::writeFileAtomic(other, "s3cret-Pw\n", 0600));
        ASSERT_TRUE(QFile(other).setPermissions(r.permissions));
        if (r.otherOwner) {
            // Without root, the case of another user's file cannot be built and is skipped.
            if (::geteuid() != 0)
                continue;  // only root can give a file away
            ASSERT_EQ(::chown(QFile::encodeName(other).constData(), 65534, 65534), 0);
        }
        error.clear();
        EXPECT_TRUE(ReadPasswordFile(other, &error).isEmpty()) << r.name;
        EXPECT_TRUE(error.contains(QLatin1String(r.why))) << r.name << ": " << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("s3cret"))) << r.name;
    }
    // A missing path and a directory both give an empty password.
    EXPECT_TRUE(ReadPasswordFile(dir.filePath(QStringLiteral("none")), &error).isEmpty());
    EXPECT_TRUE(ReadPasswordFile(dir.path(), &error).isEmpty());

    RecordsSettings s;
    s.pgHost = QStringLiteral("db.line");
    s.pgPasswordFile = file;
    // describe shows user@host:port/database with the default user, port and database, and leaves
    // out the password file.
    EXPECT_EQ(s.describe(), QStringLiteral("PostgreSQL zentrova@db.line:5432/zentrova"));
}

namespace {

// A database as a station made it before the target model was recorded.
class OldSchema : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A connection of its own that makes no schema.
    static QSqlDatabase raw(const RecordsSettings& s, const QString& name)
    {
        // The connection is registered under name, so every copy of the handle must be gone before
        // removeDatabase(name) is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(s.postgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), name);
        if (s.postgres()) {
            db.setHostName(s.pgHost);
            db.setPort(s.pgPort);
            db.setDatabaseName(s.pgDatabase);
            db.setUserName(s.pgUser);
        } else {
            db.setDatabaseName(s.sqliteFile);
        }
        return db;
    }
    QTemporaryDir dir;
};

INSTANTIATE_TEST_SUITE_P(Backends, OldSchema, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<Backend>& info) { return backendName(info.param); });

// This is the table without a target_model column.
const char* const FirstSchema =
    "CREATE TABLE run_records ("
    " record_id TEXT PRIMARY KEY, station TEXT NOT NULL, config_file TEXT NOT NULL,"
    " work_order TEXT NOT NULL, state TEXT NOT NULL, port INTEGER NOT NULL, port_id INTEGER NOT NULL,"
    " serial TEXT NOT NULL, eui64 TEXT NOT NULL, model TEXT NOT NULL, fw_version TEXT NOT NULL,"
    " fw_images TEXT NOT NULL, nand_type TEXT NOT NULL, result_code INTEGER NOT NULL,"
    " result_text TEXT NOT NULL, started_at TEXT NOT NULL, ended_at TEXT NOT NULL,"
    " elapsed_s BIGINT NOT NULL, barcode TEXT NOT NULL, day TEXT NOT NULL)";

// An insert as a station of the first schema writes it: every column named, no target model.
const char* const FirstInsert =
    "INSERT INTO run_records (record_id, station, config_file, work_order, state, port, port_id, serial, eui64,"
    " model, fw_version, fw_images, nand_type, result_code, result_text, started_at, ended_at, elapsed_s,"
    " barcode, day) VALUES (?, 'Old', 'Demo_Corvin.ini', '', 'FT2', 1, 2, ?, '', 'ZV-512', '5.1.0.2', '',"
    " 'TSB_BICS4', 0, 'Success', '', '', 0, '', '2026-01-02')";

}  // namespace

TEST_P(OldSchema, AnOlderDatabaseGainsTheTargetModelAndKeepsItsRecords)
{
    RecordsSettings s;
    RECORDS_SETTINGS_OR_SKIP(GetParam(), dir.path(), QStringLiteral("St1"), s);
    // Each backend gets its own connection name, so the two instantiations never share one.
    const QString connection = QStringLiteral("old_schema_%1").arg(backendName(GetParam()));
    {
        QSqlDatabase db = raw(s, connection);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QLatin1String(FirstSchema))) << q.lastError().text().toStdString();
        ASSERT_TRUE(q.prepare(QLatin1String(FirstInsert)));
        q.addBindValue(QStringLiteral("old-1"));
        q.addBindValue(QStringLiteral("SN-OLD"));
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The inner scope has released every handle, so the connection can be removed.
    QSqlDatabase::removeDatabase(connection);

    // A reader (the dashboard) changes nothing and reads the column the database lacks as empty.
    {
        // The reader opens the old table as it is, reads the missing column as empty, and must not
        // add it.
        RecordsDb reader(s, RecordsDb::Use::Reader);
        QString error;
        ASSERT_TRUE(reader.open(&error)) << error.toStdString();
        QVector<RunRecord> old;
        ASSERT_TRUE(reader.history(QStringLiteral("SN-OLD"), &old, &error)) << error.toStdString();
        ASSERT_EQ(old.size(), 1);
        EXPECT_EQ(old[0].model, QStringLiteral("ZV-512"));
        EXPECT_EQ(old[0].targetModel, QString());
        EXPECT_FALSE(reader.database().record(QStringLiteral("run_records")).contains(QStringLiteral("target_model")));
    }

    // The first writer's open adds the column, and the second open must find it already there
    // without failing.
    for (int opening = 0; opening < 2; ++opening) {  // a second open finds the column there
        RecordsDb db(s);
        QString error;
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
        RunRecord fresh = sampleRecord(QStringLiteral("SN-NEW%1").arg(opening));
        fresh.recordId = NewRecordId();
        fresh.station = s.station;
        fresh.targetModel = QStringLiteral("ZV-512 Pro");
        ASSERT_TRUE(db.insert({fresh}, &error)) << error.toStdString();
        QVector<RunRecord> history;
        ASSERT_TRUE(db.history(fresh.serial, &history, &error)) << error.toStdString();
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history[0].targetModel, QStringLiteral("ZV-512 Pro"));
    }

    RecordsDb db(s);
    QString error;
    ASSERT_TRUE(db.open(&error)) << error.toStdString();
    QVector<RunRecord> old;
    ASSERT_TRUE(db.history(QStringLiteral("SN-OLD"), &old, &error)) << error.toStdString();
    ASSERT_EQ(old.size(), 1);
    EXPECT_EQ(old[0].model, QStringLiteral("ZV-512"));
    EXPECT_EQ(old[0].nandType, QStringLiteral("TSB_BICS4"));
    EXPECT_EQ(old[0].targetModel, QString());
    // A station of the first schema still inserts into the database as it is now.
    QSqlQuery q(db.database());
    ASSERT_TRUE(q.prepare(QLatin1String(FirstInsert)));
    q.addBindValue(QStringLiteral("old-2"));
    q.addBindValue(QStringLiteral("SN-OLD2"));
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
}

class RecordsReader : public ::testing::TestWithParam<Backend> {
protected:
    QTemporaryDir dir;
};

INSTANTIATE_TEST_SUITE_P(Backends, RecordsReader, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         [](const ::testing::TestParamInfo<Backend>& info) { return backendName(info.param); });

TEST_P(RecordsReader, ReadsTheLatestRunsAndHoursAndChangesNothing)
{
    RecordsSettings s;
    RECORDS_SETTINGS_OR_SKIP(GetParam(), dir.path(), QStringLiteral("St1"), s);
    RecordsDb reader(s, RecordsDb::Use::Reader);
    QString error;
    if (GetParam() == Backend::SQLite) {
        // On SQLite, a reader opened before any writer fails and does not create the file.
        EXPECT_FALSE(reader.open(&error));  // a reader never makes the file
        EXPECT_FALSE(QFile::exists(s.sqliteFile));
    }
    QVector<RunRecord> batch;
    for (int i = 0; i < 3; ++i) {
        RunRecord r = sampleRecord(QStringLiteral("SN%1").arg(i), i == 1 ? 0x000C : 0);
        r.recordId = NewRecordId();
        r.station = s.station;
        // The end times are 09:15, 10:15 and 11:15 on one day. latest(2) returns the newest first,
        // SN2 and then SN1.
        r.endedAt = QDateTime(QDate(2031, 3, 14), QTime(9 + i, 15));
        batch << r;
    }
    {
        RecordsDb writer(s);
        ASSERT_TRUE(writer.open(&error) && writer.insert(batch, &error)) << error.toStdString();
    }
    ASSERT_TRUE(reader.open(&error)) << error.toStdString();

    QVector<RunRecord> latest;
    ASSERT_TRUE(reader.latest(2, &latest, &error)) << error.toStdString();
    ASSERT_EQ(latest.size(), 2);
    EXPECT_EQ(latest[0].serial, QStringLiteral("SN2"));
    EXPECT_EQ(latest[1].serial, QStringLiteral("SN1"));
    EXPECT_EQ(latest[1].fwImages, batch[1].fwImages);

    QVector<YieldRow> rows;
    // Rows are grouped by end hour and result code, one group per record here, with the code
    // written as 0x and four hex digits.
    ASSERT_TRUE(reader.yield({QStringLiteral("hour"), QStringLiteral("code")}, QString(), QString(), &rows, &error, false))
        << error.toStdString();
    QStringList keys;
    for (const YieldRow& row : rows)
        keys << row.keys.join(QLatin1Char(' '));
    EXPECT_EQ(keys, (QStringList{QStringLiteral("2031-03-14T09 0x0000"), QStringLiteral("2031-03-14T10 0x000C"),
                                 QStringLiteral("2031-03-14T11 0x0000")}));

    // Both the reader's own insert and a raw DELETE on its connection must fail. A separate
    // connection then confirms that all 3 rows remain.
    EXPECT_FALSE(reader.insert({sampleRecord(QStringLiteral("SN9"))}, &error));
    QSqlQuery remove(reader.database());
    EXPECT_FALSE(remove.exec(QStringLiteral("DELETE FROM run_records")));
    DbReader check(s);
    EXPECT_EQ(check.count(QStringLiteral("SELECT COUNT(*) FROM run_records")), 3);
}
