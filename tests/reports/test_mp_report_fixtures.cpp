// Report files byte for byte against stored files: each kind written fresh and over a file that is
// already there (other sections and keys, keys in another case and order, comments, LF lines), an
// encoded ".inx" name, values holding '%' and blanks, and an unreadable file that stays untouched.
// The stored files are what the station has always written; a change of the writers must keep them.
#include "report_support.h"

namespace {

const QString Fixtures = QStringLiteral(ZENTROVA_REPORT_FIXTURES);

struct FixtureCase {
    const char* name;      // also the stored file's name under fixtures/
    int kind;
    int state;
    int index;
    const char* templ;     // empty: the kind's default
    const char* file;      // the report's path below the log folder
    const char* existing;  // the file's content before the report; nullptr: no file
    bool fails;            // the report ends with its error log line
};

const FixtureCase Cases[] = {
    {"ini_new.ini", MPREPORT::INI_1Drv_Format01, STATE::OpenCard, 5, "", "MP_Report/MP20261216090507_SNZT0005.ini",
     nullptr, false},
    {"ini_existing.ini", MPREPORT::INI_1Drv_Format01, STATE::DoRDT, 3, "same.ini", "same.ini",
     "; kept by the line\n[Line]\nStation = 7\nNote = 50%%\n\n[MPreport]\nOperator = Ann\nRESULT = PASS\n"
     "Sn = OLD\n  model   =   Old Model  \n\n[After]\nx:1\n",
     false},
    {"ini_existing_crlf.ini", MPREPORT::INI_1Drv_Format01, STATE::QCCheck, 5, "Q\\[SN].ini", "Q/OLD5.ini",
     "[MPreport]\r\nresult = PASS\r\nerrcode = 0x0000\r\nport = 9\r\n\r\n", false},
    {"ini_encoded.inx", MPREPORT::INI_1Drv_Format01, STATE::OpenCard, 3, "r.inx", "r.inx", nullptr, false},
    {"ini_odd_values.ini", MPREPORT::INI_1Drv_Format01, STATE::OpenCard, 6, "odd.ini", "odd.ini", nullptr, false},
    {"ini_unreadable.ini", MPREPORT::INI_1Drv_Format01, STATE::OpenCard, 3, "bad.ini", "bad.ini",
     "[MPreport]\r\nport = 1\r\nPort = 2\r\n", true},
    {"txt_existing.txt", MPREPORT::TXT_1Drv_Format05, STATE::OpenCard, 6, "t.txt", "t.txt", "older report\r\n",
     false},
    {"run_table.txt", MPREPORT::TXT_nDrv_Format10, STATE::OpenCard, NoPort, "", "MP_Report/MP20261216_00000.txt",
     nullptr, false},
};

class MpReportFixture : public ReportTest {
protected:
    // Slots 3, 5 and 6 in the run: 3 passed, 5 failed with FW_FILE_LOST, 6 holds odd values.
    MpReportInput InputOf(const FixtureCase& c) const
    {
        MpReportInput input = Input(c.kind, c.state, c.index, QString::fromUtf8(c.templ));
        SetDisk(input, 3, MPSTATUS::SUCCESS, QStringLiteral("QV7130 SSD 512GB"), QStringLiteral("F1.2"),
                QStringLiteral("OLD3"), QStringLiteral("ZT0003"));
        SetDisk(input, 5, 0x4001, QStringLiteral("QV7130 SSD 1TB"), QStringLiteral("F1.2"), QStringLiteral("OLD5"),
                QStringLiteral("ZT0005"));
        SetDisk(input, 6, 0x0103, QStringLiteral(" 50% Fast; =SSD= "), QStringLiteral("F%1"),
                QStringLiteral("OLD6"), QStringLiteral("ZT 0006"));
        return input;
    }
};

TEST_F(MpReportFixture, FilesAreTheStoredBytes)
{
    for (const FixtureCase& c : Cases) {
        QDir(logFolder()).removeRecursively();
        QFile::remove(cycleFile());
        IniStore::clearCache();
        WriteBytes(dir.filePath("Dbg/Dbg_Log/") + QDate::currentDate().toString("yyMMdd") + ".log", "");
        const QString file = logFolder() + "/" + QString::fromUtf8(c.file);
        if (c.existing) {
            QDir().mkpath(QFileInfo(file).path());
            WriteBytes(file, c.existing);
        }
        AutoSave_MP_Report(InputOf(c));
        EXPECT_EQ(reportFiles(), QStringList{QString::fromUtf8(c.file)}) << c.name;
        const QByteArray expected = ReadBytes(Fixtures + "/" + QString::fromUtf8(c.name));
        ASSERT_FALSE(expected.isEmpty()) << "no stored file " << c.name;
        EXPECT_EQ(ReadBytes(file), expected) << c.name << "\n" << ReadBytes(file).toStdString();
        EXPECT_EQ(logLines().filter(QStringLiteral("AutoSave_MP_Report ERROR")).size(), c.fails ? 1 : 0) << c.name;
    }
}

}  // namespace
