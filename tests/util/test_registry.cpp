// The registry store: a file of the station's INI dialect named by ZENTROVA_REGISTRY.
#include <QFileInfo>
#include <atomic>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "test_support.h"

namespace {

// The fixture points ZENTROVA_REGISTRY at a store inside the test folder. It restores the earlier
// value on teardown so that tests after it see the variable as it was.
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
    // registryFile returns the path given in the variable. Reads with no store give the defaults
    // and never create the file.
    EXPECT_EQ(Platform::registryFile(), store);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iUserLevel"), 1), 1);
    EXPECT_EQ(str(Reg_ReadItem(RegKey, QStringLiteral("userdef_port_list"), QStringLiteral("none"))), "none");
    EXPECT_FALSE(QFileInfo::exists(store));
}

TEST_F(RegistryTest, RoundTripInTheStoreFormat)
{
    // Integers and bools are both stored as dword, with true as 1 and false as 0. Both QString and
    // const char* text is stored as sz.
    Reg_SetItem(RegKey, QStringLiteral("iUserLevel"), 11);
    Reg_SetItem(RegKey, QStringLiteral("isMaximized"), true);
    Reg_SetItem(RegKey, QStringLiteral("bForceBarcode"), false);
    Reg_SetItem(RegKey, QStringLiteral("userdef_port_list"), QStringLiteral("0,1,2 at 100%"));
    Reg_SetItem(RegKey, QStringLiteral("literal"), "text");

    // Key names match ignoring case.
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("IUSERLEVEL"), 1), 11);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("isMaximized"), 0), 1);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("bForceBarcode"), 7), 0);
    EXPECT_EQ(str(Reg_ReadItem(RegKey, QStringLiteral("userdef_port_list"), QString())), "0,1,2 at 100%");
    EXPECT_EQ(str(Reg_ReadItem(RegKey, QStringLiteral("literal"), QString())), "text");

    const QByteArray bytes = readBytes(store);
    // Keys are written lower-cased as "name = type:value" under a bracketed section, with CRLF
    // line ends.
    EXPECT_TRUE(bytes.startsWith("[SOFTWARE\\Zentrova]\r\niuserlevel = dword:11\r\nismaximized = dword:1\r\n"))
        << bytes.toStdString();
    // A '%' in the text is written doubled and read back single.
    EXPECT_TRUE(bytes.contains("userdef_port_list = sz:0,1,2 at 100%%\r\n"));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(RegistryTest, ProblemsGiveTheDefaultAndWritesFailSilently)
{
    Reg_SetItem(RegKey, QStringLiteral("iWidth"), 1200);
    // A negative value cannot be stored as a dword, so the earlier 1200 stays.
    Reg_SetItem(RegKey, QStringLiteral("iWidth"), -5);  // not a DWORD: ignored
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iWidth"), 0), 1200);

    Reg_SetItem(RegKey, QStringLiteral("name"), QStringLiteral("text"));
    // Asking for a value of the wrong type, or from another section, gives the caller's default.
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("name"), 42), 42);                      // wrong type
    EXPECT_EQ(str(Reg_ReadItem(RegKey, QStringLiteral("iWidth"), QStringLiteral("d"))), "d");  // wrong type
    EXPECT_EQ(Reg_ReadItem(QStringLiteral("SOFTWARE\\Other"), QStringLiteral("iWidth"), 3), 3);

    // "12x" has trailing junk, 99999999999 does not fit in 32 bits, and "dword:" is empty, so each
    // of these gives the default. 4294967295 is 0xFFFFFFFF and reads back as -1 in an int.
    writeBytes(store, "[SOFTWARE\\Zentrova]\niA = dword:12x\niB = dword:99999999999\niC = dword:\n"
                      "iD = dword:4294967295\n");
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iA"), 5), 5);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iB"), 5), 5);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iC"), 5), 5);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iD"), 5), -1);

    const QByteArray corrupt = "[SOFTWARE\\Zentrova]\niWidth = dword:1\n[SOFTWARE\\Zentrova]\n";
    writeBytes(store, corrupt);
    // A repeated section makes the whole store unreadable: the value present is ignored in favour
    // of the default.
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("iWidth"), 9), 9);
    Reg_SetItem(RegKey, QStringLiteral("iWidth"), 10);
    // A write to such a store changes nothing, so its bytes survive unchanged.
    EXPECT_EQ(readBytes(store), corrupt);
}

mode_t modeOf(const QString& file)
{
    struct stat st {};
    // lstat reports a link's own mode. 07777 is returned for a file that is already gone, and the
    // watcher skips that value.
    return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 07777) : 07777;
}

// Another local user must never read the store, which may hold password hashes: not the store,
// not a temporary copy of it at any instant of a rewrite, not the folder the station made for it.
TEST_F(RegistryTest, TheStoreAndEveryCopyOfItAreForTheOwnerOnly)
{
    // With no umask to help, the modes the writer chooses are the modes the files get.
    const mode_t savedMask = ::umask(0);
    Reg_SetItem(RegKey, QStringLiteral("first"), 1);
    const QString folder = QFileInfo(store).absolutePath();
    // Both the etc folder and etc/zentrova were created by the first write, each with mode 0700.
    EXPECT_EQ(modeOf(folder), 0700u) << "etc/zentrova made by the station";
    EXPECT_EQ(modeOf(path(QStringLiteral("etc"))), 0700u);
    EXPECT_EQ(modeOf(store), 0600u);

    // Every file that appears in the folder is looked at the moment it appears.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_CREATE), 0);
    std::atomic<bool> done{false};
    std::atomic<int> seen{0}, open{0};
    std::thread watcher([&] {
        alignas(inotify_event) char buffer[4096];
        while (!done) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1)
                continue;
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len > 0) {
                    ++seen;
                    const mode_t mode = modeOf(folder + QLatin1Char('/') + QString::fromLocal8Bit(e->name));
                    // Any group or other bit (mask 077) on a file that still exists counts as
                    // readable by others.
                    if (mode != 07777 && (mode & 077))
                        ++open;
                }
                // Each event is a header followed by e->len bytes of name, so the next event
                // starts after both.
                at += ssize_t(sizeof(inotify_event)) + e->len;
            }
        }
    });
    // Two hundred rewrites give many temporary files for the watcher to catch.
    for (int i = 0; i < 200; ++i)
        Reg_SetItem(RegKey, QStringLiteral("password_hash"), QStringLiteral("pbkdf2-sha256$%1").arg(i));
    done = true;
    watcher.join();
    ::close(watch);
    // A nonzero seen count shows the watcher really saw files appear, so a zero open count means
    // something.
    EXPECT_GT(seen.load(), 0);
    EXPECT_EQ(open.load(), 0) << "a temporary copy of the store was readable by others";

    // A store left readable by others is closed with its next write.
    ASSERT_TRUE(QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    Reg_SetItem(RegKey, QStringLiteral("second"), 2);
    EXPECT_EQ(modeOf(store), 0600u);
    EXPECT_EQ(Reg_ReadItem(RegKey, QStringLiteral("first"), 0), 1);
    ::umask(savedMask);
}

}  // namespace
