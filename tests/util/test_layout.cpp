// Where a station works: a build tree's station folder is its own program folder; an installed
// one names its data and log folders in Resource/layout.ini, under the root it was installed in.
#include <QDir>

#include "test_support.h"
#include "util/station_layout.h"

namespace {

class Layout : public StationFolder {
protected:
    void TearDown() override
    {
        StationLayout::of(dir.path()).apply();  // back to the build tree's rule
        StationFolder::TearDown();
    }
    // A station folder at <temp>/<relative>, with the layout file given (none when empty).
    QString station(const QString& relative, const QByteArray& layout)
    {
        const QString folder = dir.filePath(relative);
        QDir().mkpath(folder + "/Resource");
        if (!layout.isEmpty())
            writeBytes(folder + "/Resource/layout.ini", layout);
        return folder;
    }
};

const QByteArray Installed = "[Layout]\r\ninstalled_as = /opt/zentrova\r\ndata_folder = /var/lib/zentrova\r\n"
                             "log_folder = /var/log/zentrova\r\nseed = FW_Demo;Demo_Corvin.ini\r\n";

TEST_F(Layout, FoldersFollowTheRootTheStationFolderSitsIn)
{
    struct Case {
        const char* what;
        const char* folder;
        QByteArray layout;
        bool installed;
        const char* program;  // under the temporary folder, or absolute when it starts with '/'
        const char* logs;
    };
    const Case cases[] = {
        {"build tree", "build/station", "", false, "build/station", "build/station/Zentrova_Log"},
        {"unpacked package", "root/opt/zentrova", Installed, true, "root/var/lib/zentrova", "root/var/log/zentrova"},
        {"moved elsewhere", "copy/zentrova", Installed, true, "/var/lib/zentrova", "/var/log/zentrova"},
        {"no absolute data folder", "odd/opt/zentrova", "[Layout]\r\ndata_folder = var/lib/zentrova\r\n", false,
         "odd/opt/zentrova", "odd/opt/zentrova/Zentrova_Log"},
    };
    for (const Case& c : cases) {
        const QString folder = station(c.folder, c.layout);
        const StationLayout layout = StationLayout::of(folder);
        const auto at = [this](const char* path) {
            return path[0] == '/' ? QString::fromLatin1(path) : dir.filePath(QLatin1String(path));
        };
        EXPECT_EQ(layout.installed, c.installed) << c.what;
        EXPECT_EQ(layout.stationFolder, folder) << c.what;
        EXPECT_EQ(layout.programFolder, at(c.program)) << c.what;
        layout.apply();
        EXPECT_EQ(CurrentPathLogFolder(), at(c.logs)) << c.what;
        EXPECT_EQ(InitLogPath(QStringLiteral("Current-Path")), at(c.logs)) << c.what;
        // The station's own files stay where they are.
        EXPECT_EQ(ResourceFile(QStringLiteral("ErrCodeList.ini")), folder + "/Resource/ErrCodeList.ini") << c.what;
    }
}

TEST_F(Layout, AFirstStartSeedsTheDataFolderAndLaterOnesLeaveItAlone)
{
    const QString folder = station("root/opt/zentrova", Installed);
    QDir().mkpath(folder + "/FW_Demo");
    writeBytes(folder + "/FW_Demo/programmer_cv.fw", "image");
    writeBytes(folder + "/Demo_Corvin.ini", "[ProductionConfig]\r\nsn_begin = 00000001\r\n");
    const StationLayout layout = StationLayout::of(folder);
    QString error;
    ASSERT_TRUE(layout.prepare(&error)) << qPrintable(error);
    const QString data = dir.filePath("root/var/lib/zentrova");
    EXPECT_EQ(readBytes(data + "/FW_Demo/programmer_cv.fw"), "image");
    EXPECT_EQ(readBytes(data + "/Demo_Corvin.ini"), readBytes(folder + "/Demo_Corvin.ini"));

    // A configuration the line changed, and a firmware folder it removed, stay as they are.
    writeBytes(data + "/Demo_Corvin.ini", "[ProductionConfig]\r\nsn_begin = 00000042\r\n");
    QDir(data + "/FW_Demo").removeRecursively();
    ASSERT_TRUE(StationLayout::of(folder).prepare(&error));
    EXPECT_EQ(readBytes(data + "/Demo_Corvin.ini"), "[ProductionConfig]\r\nsn_begin = 00000042\r\n");
    EXPECT_FALSE(QFileInfo::exists(data + "/FW_Demo"));

    // A build tree's folder is never touched.
    const QString built = station("build/station", "");
    EXPECT_TRUE(StationLayout::of(built).prepare(&error));
    EXPECT_EQ(QDir(built).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Resource"});
}

TEST_F(Layout, ADataFolderThatCannotBeMadeIsNamed)
{
    const QString folder = station("root/opt/zentrova", Installed);
    writeBytes(dir.filePath("root/var"), "a file where a folder should be");
    QString error;
    EXPECT_FALSE(StationLayout::of(folder).prepare(&error));
    EXPECT_TRUE(error.contains(dir.filePath("root/var/lib/zentrova"))) << qPrintable(error);
}

}  // namespace
