// The registry store: a file of the station's INI dialect named by ZENTROVA_REGISTRY.
#include <QFileInfo>
#include <sys/stat.h>

#include "test_support.h"

namespace {

class RegistryTest : public StationFolder {
protected:
    void SetUp() override
    {
        StationFolder::SetUp();
        saved = qgetenv("ZENTROVA_REGISTRY");
        store = path(QStringLiteral("etc/zentrova/registry.ini"));
        qputenv("ZENTROVA_REGISTRY", store.toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("ZENTROVA_REGISTRY", saved);
        StationFolder::TearDown();
    }
    QByteArray saved;
    QString store;
};

TEST_F(RegistryTest, DefaultsWithoutAStore)
{
    EXPECT_EQ(Platform::registryFile(), store);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iUserLevel"), 1), 1);
    EXPECT_EQ(str(Reg_ReadItem(RegKey, QStringLiteral("userdef_port_list"), QStringLiteral("none"))), "none");
    EXPECT_FALSE(QFileInfo::exists(store));
}

TEST_F(RegistryTest, RoundTripInTheStoreFormat)
{
    Reg_SetItem(RegKey, QStringLiteral("iUserLevel"), 11);
    Reg_SetItem(RegKey, QStringLiteral("isMaximized"), true);
    Reg_SetItem(RegKey, QStringLiteral("bForceBarcode"), false);
    Reg_SetItem(RegKey, QStringLiteral("userdef_port_list"), QStringLiteral("0,1,2 at 100%"));
    Reg_SetItem(RegKey, QStringLiteral("literal"), "text");

    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("IUSERLEVEL"), 1), 11);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("isMaximized"), 0), 1);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("bForceBarcode"), 7), 0);
    EXPECT_EQ(str(Reg_ReadItem(RegKey, QStringLiteral("userdef_port_list"), QString())), "0,1,2 at 100%");
    EXPECT_EQ(str(Reg_ReadItem(RegKey, QStringLiteral("literal"), QString())), "text");

    const QByteArray bytes = readBytes(store);
    EXPECT_TRUE(bytes.startsWith("[SOFTWARE\\Zentrova]\r\niuserlevel = dword:11\r\nismaximized = dword:1\r\n"))
        << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("userdef_port_list = sz:0,1,2 at 100%%\r\n"));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(RegistryTest, ProblemsGiveTheDefaultAndWritesFailSilently)
{
    Reg_SetItem(RegKey, QStringLiteral("iWidth"), 1200);
    Reg_SetItem(RegKey, QStringLiteral("iWidth"), -5);  // not a DWORD: ignored
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iWidth"), 0), 1200);

    Reg_SetItem(RegKey, QStringLiteral("name"), QStringLiteral("text"));
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("name"), 42), 42);                      // wrong type
    EXPECT_EQ(str(Reg_ReadItem(RegKey, QStringLiteral("iWidth"), QStringLiteral("d"))), "d");  // wrong type
    EXPECT_EQ(Reg_ReadItem(QStringLiteral("SOFTWARE\\Other"), QStringLiteral("iWidth"), 3), 3);

    writeBytes(store, "[SOFTWARE\\Zentrova]\niA = dword:12x\niB = dword:99999999999\niC = dword:\n"
                      "iD = dword:4294967295\n");
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iA"), 5), 5);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iB"), 5), 5);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iC"), 5), 5);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iD"), 5), -1);

    const QByteArray corrupt = "[SOFTWARE\\Zentrova]\niWidth = dword:1\n[SOFTWARE\\Zentrova]\n";
    writeBytes(store, corrupt);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iWidth"), 9), 9);
    Reg_SetItem(RegKey, QStringLiteral("iWidth"), 10);
    EXPECT_EQ(readBytes(store), corrupt);
}

}  // namespace
