// The INI dialect: reading, writing, the encoded ".inx" variant, atomic replacement and the cache.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextCodec>
#include <QThread>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "test_support.h"
#include "util/ini_format.h"

namespace {

// A sentinel no case expects as a value, so an empty value and a missing one can be told apart.
const QString Def = QStringLiteral("<default>");

// One file, lookup and expectation; expected nullptr means the lookup must give Def.
struct ReadCase {
    const char* name;
    QByteArray file;
    const char* section;
    const char* key;
    const char* expected;  // nullptr: the default
};

class IniTest : public StationFolder {
protected:
    QString read(const QString& file, const char* section, const char* key)
    {
        return Ini_ReadString(QString::fromUtf8(section), QString::fromUtf8(key), Def, file);
    }
};

// Cases with nullptr expect the whole file or that value to be rejected. Percent signs must come
// doubled ("%%" reads as "%"); a lone one or an odd run spoils only its own value. Keys ignore
// case and surrounding blanks, while section names keep their case.
TEST_F(IniTest, ReadsTheDialect)
{
    const std::vector<ReadCase> cases = {
        {"crlf", "[s]\r\nname = value\r\n", "s", "name", "value"},
        {"lf only", "[s]\nname = value\n", "s", "name", "value"},
        {"no final line end", "[s]\nname=value", "s", "name", "value"},
        {"colon separator", "[s]\nname: value\n", "s", "name", "value"},
        {"first separator wins (=)", "[s]\nname = a:b\n", "s", "name", "a:b"},
        {"first separator wins (:)", "[s]\nname: a=b\n", "s", "name", "a=b"},
        {"blanks dropped", "[s]\n  name \t =   two words  \n", "s", "name", "two words"},
        {"empty value", "[s]\nname =\n", "s", "name", ""},
        {"text after value belongs to it", "[s]\nname = a ; b # c\n", "s", "name", "a ; b # c"},
        {"comments and empty lines", "# head\n\n[s]\n; c\n   # indented\n\nname = v\n", "s", "name", "v"},
        {"key case ignored", "[s]\nPort0 = 7\n", "s", "PORT0", "7"},
        {"key blanks ignored on lookup", "[s]\nport0 = 7\n", "s", " port0 ", "7"},
        {"section case kept", "[Sec]\nname = v\n", "sec", "name", nullptr},
        {"second section", "[a]\nx = 1\n[b]\nx = 2\n", "b", "x", "2"},
        {"doubled percent", "[s]\nname = 50%%\n", "s", "name", "50%"},
        {"lone percent", "[s]\nname = 50%\n", "s", "name", nullptr},
        {"odd percent run", "[s]\nname = a%%%b\n", "s", "name", nullptr},
        {"lone percent spoils only its value", "[s]\nbad = 5%\ngood = 6\n", "s", "good", "6"},
        {"missing section", "[s]\nname = v\n", "t", "name", nullptr},
        {"missing key", "[s]\nname = v\n", "s", "other", nullptr},
        {"utf-8 text", "[s]\nname = \xE5\x8F\xB0\xE5\x8C\x97\n", "s", "name", "\xE5\x8F\xB0\xE5\x8C\x97"},
        {"byte order mark", "\xEF\xBB\xBF[s]\r\nname = v\r\n", "s", "name", "v"},
        {"empty section name", "[]\nname = v\n", "", "name", "v"},
        // Unreadable as a whole: every key gives the default.
        {"repeated section", "[s]\nname = v\n[t]\nx = 1\n[s]\ny = 2\n", "t", "x", nullptr},
        {"repeated key", "[s]\nname = v\n[t]\nx = 1\nX = 2\n", "s", "name", nullptr},
        {"key before a section", "name = v\n[s]\nx = 1\n", "s", "x", nullptr},
        {"garbage line", "[s]\nx = 1\njust words\n", "s", "x", nullptr},
        {"empty key", "[s]\nx = 1\n= 2\n", "s", "x", nullptr},
        {"unclosed section", "[s]\nx = 1\n[t\n", "s", "x", nullptr},
        {"section line: text after the last ']' ignored", "[s]\nx = 1\n[t] more\ny = 2\n", "t", "y", "2"},
        {"section line with a comment", "[A] ; note\nx = 1\n", "A", "x", "1"},
        {"section name up to the last ']'", "[a]b] # c\nx = 1\n", "a]b", "x", "1"},
        {"value cut at its first NUL", QByteArray("[s]\nname = a\0b\n", 15), "s", "name", "a"},
        {"undecodable byte reads as U+FFFD", "[s]\nname = caf\xE9\n", "s", "name", "caf\xEF\xBF\xBD"},
        {"section with trailing text, still unclosed", "[s]\nx = 1\n[t more\n", "s", "x", nullptr},
        {"binary bytes", QByteArray("[s]\nx = 1\n\x00\x01\xFF\xFE\x80", 15), "s", "x", nullptr},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same file, so each read must also see that the file changed
        // since the last one.
        const QString file = path(QStringLiteral("case.ini"));
        writeBytes(file, c.file);
        const QString expected = c.expected ? QString::fromUtf8(c.expected) : Def;
        EXPECT_EQ(str(read(file, c.section, c.key)), str(expected));
    }
}

TEST_F(IniTest, HugeAndHostileFilesGiveDefaults)
{
    const QString file = path(QStringLiteral("big.ini"));
    // A 1 MiB line without a separator makes the file unreadable as a garbage line. A 1 MiB value
    // reads back in full, so length alone is not what gets rejected.
    writeBytes(file, "[s]\nx = 1\n" + QByteArray(1024 * 1024, 'a') + "\n");
    EXPECT_EQ(str(read(file, "s", "x")), str(Def));

    const QByteArray longValue(1024 * 1024, 'b');
    writeBytes(file, "[s]\nx = " + longValue + "\n");
    EXPECT_EQ(read(file, "s", "x").size(), longValue.size());

    // A fixed, repeatable byte pattern of 64 KiB: reads give the default and listing fails.
    QByteArray noise;
    for (int i = 0; i < 65536; ++i)
        noise.append(char((i * 7919 + 13) & 0xFF));
    writeBytes(file, noise);
    EXPECT_EQ(str(read(file, "s", "x")), str(Def));
    IniItems items;
    EXPECT_FALSE(Ini_ListItem(QStringLiteral("s"), file, &items));

    EXPECT_EQ(str(read(path(QStringLiteral("missing.ini")), "s", "x")), str(Def));
    // A folder path is handled like a missing file.
    EXPECT_EQ(str(read(dir.path(), "s", "x")), str(Def));  // a folder, not a file
}

TEST_F(IniTest, MissingFileIsCreatedInTheWriteFormat)
{
    const QString file = path(QStringLiteral("new.ini"));
    ASSERT_TRUE(Ini_SetString(QStringLiteral("Sec"), QStringLiteral("Port0"), QStringLiteral("1"), file));
    // The write format: the section as given, the key lower-cased, " = " between them, CR LF line
    // ends and an empty line after each section.
    EXPECT_EQ(readBytes(file).toStdString(), "[Sec]\r\nport0 = 1\r\n\r\n");
    EXPECT_EQ(str(read(file, "Sec", "PORT0")), "1");
}

// A rewrite drops comments, lower-cases keys and normalises separators. It updates keys in place,
// adds new keys at the end of their section and new sections at the end of the file. "  5  " is
// stored with its blanks but read back trimmed as "5".
TEST_F(IniTest, RewriteKeepsOrderAndDropsComments)
{
    const QString file = path(QStringLiteral("cfg.ini"));
    writeBytes(file, "; comment\n[A]\nOne=1\n  two :  2  \n\n[B]\nthree = 3\n");
    ASSERT_TRUE(Ini_SetString(QStringLiteral("A"), QStringLiteral("TWO"), QStringLiteral("22"), file));
    ASSERT_TRUE(Ini_SetString(QStringLiteral("A"), QStringLiteral("four"), QStringLiteral(""), file));
    ASSERT_TRUE(Ini_SetString(QStringLiteral("C"), QStringLiteral("five"), QStringLiteral("  5  "), file));
    EXPECT_EQ(readBytes(file).toStdString(),
              "[A]\r\none = 1\r\ntwo = 22\r\nfour = \r\n\r\n"
              "[B]\r\nthree = 3\r\n\r\n"
              "[C]\r\nfive =   5  \r\n\r\n");
    EXPECT_EQ(str(read(file, "A", "four")), "");
    EXPECT_EQ(str(read(file, "C", "five")), "5");
}

// One input for a batch write and the same keys written one call at a time.
struct SetManyCase {
    const char* name;
    const char* file;      // its name decides whether it is encoded
    QByteArray existing;   // empty: no file
    IniItems items;
};

// Several keys set together leave the file exactly as setting them one at a time does.
TEST_F(IniTest, SetStringsEqualsSettingEachKeyInTurn)
{
    // Blanks around a value stay only on the last key written (and in an encoded file).
    const IniItems report = {{"Port", "3"}, {"Model", " 50% SSD "}, {"SN", "ZT 0003"}, {"Result", " PASS "}};
    // Checked against single writes rather than fixed bytes, so this test keeps holding whatever
    // layout Ini_SetString produces.
    const std::vector<SetManyCase> cases = {
        {"new file", "n.ini", "", report},
        {"existing keys in another case and order", "e.ini",
         "; c\n[Other]\nx = 1\n\n[R]\nRESULT = FAIL\nextra = 7\n sn :old \n\n[Z]\nz=9\n", report},
        {"a key twice", "t.ini", "[R]\nport = 1\n", {{"Port", "2"}, {"Model", "m"}, {"PORT", "4"}}},
        {"encoded", "e.inx", "", report},
        {"encoded over an existing file", "x.inx", "[R]\ncg9yda$$ = OQ$$\n", report},
    };
    for (const SetManyCase& c : cases) {
        const QString together = path(QStringLiteral("together-") + QString::fromUtf8(c.file));
        const QString inTurn = path(QStringLiteral("inturn-") + QString::fromUtf8(c.file));
        if (!c.existing.isEmpty()) {
            writeBytes(together, c.existing);
            writeBytes(inTurn, c.existing);
        }
        ASSERT_TRUE(Ini_SetStrings(QStringLiteral("R"), c.items, together)) << c.name;
        for (const auto& item : c.items)
            ASSERT_TRUE(Ini_SetString(QStringLiteral("R"), item.first, item.second, inTurn)) << c.name;
        EXPECT_EQ(readBytes(together).toStdString(), readBytes(inTurn).toStdString()) << c.name;
        // Trimmed on both sides because, per the comment above, blanks survive only on the last
        // key or in encoded files, and Model is neither.
        EXPECT_EQ(str(read(together, "R", "model").trimmed()), str(c.items[1].second.trimmed())) << c.name;
    }
}

// The check happens before anything is written: one bad value in three stops the whole batch and
// leaves the file byte for byte as before.
TEST_F(IniTest, SetStringsWritesAllOrNothing)
{
    const QString file = path(QStringLiteral("all.ini"));
    const QByteArray before = "[R]\r\nport = 1\r\n\r\n";
    writeBytes(file, before);
    // One value that would add a line: no key is written.
    EXPECT_FALSE(Ini_SetStrings(QStringLiteral("R"), {{"Port", "2"}, {"Model", "a\nb"}, {"SN", "S"}}, file));
    EXPECT_EQ(readBytes(file), before);
    // Nothing to set: the file is not even created.
    const QString none = path(QStringLiteral("none.ini"));
    // An empty batch succeeds without touching the disk.
    EXPECT_TRUE(Ini_SetStrings(QStringLiteral("R"), {}, none));
    EXPECT_FALSE(QFileInfo::exists(none));
}

// A plain file stores the percent sign doubled, while an encoded file stores Base64, so even "50"
// never appears in its bytes.
TEST_F(IniTest, PercentRoundTripsInPlainAndEncodedFiles)
{
    const QString plain = path(QStringLiteral("p.ini"));
    ASSERT_TRUE(Ini_SetString(QStringLiteral("s"), QStringLiteral("key"), QStringLiteral("50%"), plain));
    EXPECT_TRUE(readBytes(plain).contains("key = 50%%\r\n"));
    EXPECT_EQ(str(read(plain, "s", "key")), "50%");

    const QString encoded = path(QStringLiteral("p.inx"));
    ASSERT_TRUE(Ini_SetString(QStringLiteral("s"), QStringLiteral("key"), QStringLiteral("50%"), encoded));
    EXPECT_EQ(str(read(encoded, "s", "key")), "50%");
    EXPECT_FALSE(readBytes(encoded).contains("50"));
}

TEST_F(IniTest, EncodedFilesStoreBase64)
{
    // Keys are lower-cased before encoding, so "ABC" and "abc" give the same key. The '=' padding
    // becomes '$', since '=' is a separator: "ab" gives "YWI$".
    EXPECT_EQ(str(IniFormat::encodeKey(QStringLiteral("abc")).toLower()), "ywjj");
    EXPECT_EQ(str(IniFormat::encodeValue(QStringLiteral("abc"))), "YWJj");
    EXPECT_EQ(str(IniFormat::encodeValue(QStringLiteral("ab"))), "YWI$");
    EXPECT_EQ(str(IniFormat::encodeKey(QStringLiteral("ABC"))), str(IniFormat::encodeKey(QStringLiteral("abc"))));

    // The upper-case .INX extension still selects the encoded format.
    const QString file = path(QStringLiteral("Line1.INX"));
    ASSERT_TRUE(Ini_SetString(QStringLiteral("ProductionConfig"), QStringLiteral("abc"), QStringLiteral("abc"), file));
    ASSERT_TRUE(Ini_SetString(QStringLiteral("ProductionConfig"), QStringLiteral("Model"),
                              QStringLiteral("Z-\u53F0 ab"), file));
    const QByteArray bytes = readBytes(file);
    EXPECT_TRUE(bytes.startsWith("[ProductionConfig]\r\nywjj = YWJj\r\n")) << bytes.toStdString();
    EXPECT_EQ(str(read(file, "ProductionConfig", "ABC")), "abc");
    EXPECT_EQ(str(Ini_ReadString(QStringLiteral("ProductionConfig"), QStringLiteral("model"), Def, file)),
              str(QStringLiteral("Z-\u53F0 ab")));

    // Stored values that are not Base64 of UTF-8 read as the default.
    writeBytes(file, "[s]\nywjj = ***\nyWI$ = /w$$\n");
    EXPECT_EQ(str(read(file, "s", "abc")), str(Def));
    EXPECT_EQ(str(read(file, "s", "ab")), str(Def));
}

// Deleting a missing section succeeds without rewriting: same bytes, same inode, comment kept.
// Deleting one that exists rewrites in the write format and drops the comment. A missing file is
// not created.
TEST_F(IniTest, DelSection)
{
    const QString file = path(QStringLiteral("d.ini"));
    const QByteArray original = "# kept as is\n[A]\nx=1\n\n\n[B]\ny : 2\n";
    writeBytes(file, original);
    const Platform::FileStamp before = Platform::fileStamp(file);
    EXPECT_TRUE(Ini_DelSection(QStringLiteral("Missing"), file));
    EXPECT_EQ(readBytes(file), original);
    EXPECT_EQ(Platform::fileStamp(file).inode, before.inode);

    EXPECT_TRUE(Ini_DelSection(QStringLiteral("A"), file));
    EXPECT_EQ(readBytes(file).toStdString(), "[B]\r\ny = 2\r\n\r\n");
    EXPECT_EQ(str(read(file, "A", "x")), str(Def));

    EXPECT_TRUE(Ini_DelSection(QStringLiteral("A"), path(QStringLiteral("none.ini"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("none.ini"))));
}

TEST_F(IniTest, WritesRefuseUnreadableFilesAndUnsafeText)
{
    const QString file = path(QStringLiteral("bad.ini"));
    const QByteArray broken = "[s]\nx = 1\n[s]\n";
    writeBytes(file, broken);
    // A file that does not parse is never rewritten, so both the setter and the deletion fail and
    // the bytes stay.
    EXPECT_FALSE(Ini_SetString(QStringLiteral("s"), QStringLiteral("y"), QStringLiteral("2"), file));
    EXPECT_FALSE(Ini_DelSection(QStringLiteral("s"), file));
    EXPECT_EQ(readBytes(file), broken);

    // Text that would add lines or change keys is refused; the file stays as it was.
    const QString good = path(QStringLiteral("good.ini"));
    ASSERT_TRUE(Ini_SetString(QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("1"), good));
    const QByteArray kept = readBytes(good);
    // Refused in turn: a line end in a value, a line end in a section name, a separator inside a
    // key, a key starting a comment, and a key of blanks only.
    EXPECT_FALSE(Ini_SetString(QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("1\r\n[t]\r\ny = 2"), good));
    EXPECT_FALSE(Ini_SetString(QStringLiteral("s\n"), QStringLiteral("x"), QStringLiteral("1"), good));
    EXPECT_FALSE(Ini_SetString(QStringLiteral("s"), QStringLiteral("a=b"), QStringLiteral("1"), good));
    EXPECT_FALSE(Ini_SetString(QStringLiteral("s"), QStringLiteral("#x"), QStringLiteral("1"), good));
    EXPECT_FALSE(Ini_SetString(QStringLiteral("s"), QStringLiteral("  "), QStringLiteral("1"), good));
    EXPECT_EQ(readBytes(good), kept);
    // An encoded file stores any text safely.
    const QString encoded = path(QStringLiteral("e.inx"));
    // Base64 carries line ends and separators in keys and values, so the same text is accepted
    // here.
    ASSERT_TRUE(Ini_SetString(QStringLiteral("s"), QStringLiteral("a=b"), QStringLiteral("1\r\n2"), encoded));
    EXPECT_EQ(str(read(encoded, "s", "a=b")), "1\r\n2");
}

// A file written in another code page (a comment or a value made on another system): a rewrite
// keeps every byte of the sections, keys and values it does not change.
TEST_F(IniTest, UndecodableBytesSurviveARewrite)
{
    const QString file = path(QStringLiteral("cp.ini"));
    writeBytes(file, "; caf\xE9 (cp1252)\r\n[Caf\xE9]\r\nname = caf\xE9 \x80\xFF!\r\nk\xE9y = 1\r\n"
                     "[s]\r\nx = \xC3\xA9\xE9\r\n");
    // The bytes that decode read as text and the rest as U+FFFD. The rewrite keeps the undecodable
    // section name, key and value byte for byte. It drops the comment line and adds the empty line
    // that ends each section.
    EXPECT_EQ(str(read(file, "s", "x")), "\xC3\xA9\xEF\xBF\xBD");  // what decodes is read, the rest is U+FFFD
    ASSERT_TRUE(Ini_SetString(QStringLiteral("s"), QStringLiteral("y"), QStringLiteral("2"), file));
    EXPECT_EQ(readBytes(file).toStdString(),
              "[Caf\xE9]\r\nname = caf\xE9 \x80\xFF!\r\nk\xE9y = 1\r\n\r\n"
              "[s]\r\nx = \xC3\xA9\xE9\r\ny = 2\r\n\r\n");
    ASSERT_TRUE(Ini_DelSection(QStringLiteral("s"), file));
    EXPECT_EQ(readBytes(file).toStdString(), "[Caf\xE9]\r\nname = caf\xE9 \x80\xFF!\r\nk\xE9y = 1\r\n\r\n");

    // The pure text functions: decode and encode give the bytes back, whatever they are.
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    QByteArray noise;
    for (int i = 0; i < 4096; ++i)
        noise.append(char((i * 7919 + 13) & 0xFF));
    // A repeatable byte pattern and two sequences that are not valid UTF-8 must all decode with
    // lossless set and encode back to the same hex.
    for (const QByteArray& raw : {noise, QByteArray("a\xF0\x9F\x98\x80" "b\xED\xA0\x80" "c\xF0\x9F"), QByteArray("\xC0\xAF")}) {
        bool lossless = false;
        const QString text = IniFormat::decodeText(raw, utf8, &lossless);
        EXPECT_TRUE(lossless);
        QByteArray back;
        ASSERT_TRUE(IniFormat::encodeText(text, utf8, &back));
        EXPECT_EQ(back.toHex().toStdString(), raw.toHex().toStdString());
    }
    // A character outside the kept range never turns into a byte of its own.
    QByteArray out;
    EXPECT_TRUE(IniFormat::encodeText(QString::fromUtf16(u"\U00010080"), utf8, &out));
    EXPECT_EQ(out.toHex().toStdString(), "f0908280");
}

TEST_F(IniTest, ValuesEndAtTheirFirstNul)
{
    const QString file = path(QStringLiteral("n.ini"));
    // 18 bytes with embedded NULs: "x\0y" lists as "x", and a value that starts with NUL is empty.
    writeBytes(file, QByteArray("[s]\na = x\0y\nb = \0\n", 18));
    IniItems items;
    ASSERT_TRUE(Ini_ListItem(QStringLiteral("s"), file, &items));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].second.size(), 1);
    EXPECT_EQ(str(items[0].second), "x");
    EXPECT_TRUE(items[1].second.isEmpty());
    // Encoded files the same way, after decoding.
    const QString encoded = path(QStringLiteral("n.inx"));
    ASSERT_TRUE(Ini_SetString(QStringLiteral("s"), QStringLiteral("a"), QString::fromLatin1("x\0y", 3), encoded));
    EXPECT_EQ(read(encoded, "s", "a").size(), 1);
    EXPECT_EQ(str(read(encoded, "s", "a")), "x");
}

TEST_F(IniTest, ListItemInFileOrder)
{
    const QString file = path(QStringLiteral("l.ini"));
    // Keys list lower-cased and in file order, and "2%%" lists as "2%". "bad" with a lone percent
    // is left out, giving 3 items, not 4, while the empty value of M is kept. The section name is
    // case-sensitive: "S" fails and leaves items empty.
    writeBytes(file, "[s]\nZ = 1\na = 2%%\nbad = 3%\nM = \n[t]\nq = 0\n");
    IniItems items;
    ASSERT_TRUE(Ini_ListItem(QStringLiteral("s"), file, &items));
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(str(items[0].first), "z");
    EXPECT_EQ(str(items[1].first), "a");
    EXPECT_EQ(str(items[1].second), "2%");
    EXPECT_EQ(str(items[2].first), "m");
    EXPECT_EQ(str(items[2].second), "");
    EXPECT_FALSE(Ini_ListItem(QStringLiteral("S"), file, &items));
    EXPECT_TRUE(items.isEmpty());
}

TEST_F(IniTest, WritesReplaceTheFileAtomically)
{
    const QString file = path(QStringLiteral("a.ini"));
    ASSERT_TRUE(Ini_SetString(QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("1"), file));
    // The permissions are changed first to show that the replacement file gets them too.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
    const Platform::FileStamp before = Platform::fileStamp(file);
    ASSERT_TRUE(Ini_SetString(QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("2"), file));
    const Platform::FileStamp after = Platform::fileStamp(file);
    // A new inode shows the write went to a fresh file renamed over the old one.
    EXPECT_NE(before.inode, after.inode);  // a new file renamed over the old one
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // A write that fails half-way (the file size limit hits) leaves the old content and no
    // temporary file behind.
    const QByteArray old = readBytes(file);
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write past the 4096-byte limit fail with an error instead of ending
    // the process. Limit and handler are restored before any assertion, so a failure cannot leave
    // them in place.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = Ini_SetString(QStringLiteral("s"), QStringLiteral("y"), QString(100000, QLatin1Char('v')), file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readBytes(file), old);
    EXPECT_EQ(str(read(file, "s", "y")), str(Def));
    // Hidden files are listed too, so a dot-named temporary file left behind would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.ini")});
}

TEST_F(IniTest, WritesFollowSymbolicLinks)
{
    const QString target = path(QStringLiteral("real.ini"));
    const QString link = path(QStringLiteral("link.ini"));
    writeBytes(target, "[s]\nx = 1\n");
    ASSERT_TRUE(QFile::link(target, link));
    // The write goes to the link's target: the link stays a link and real.ini holds the new value.
    ASSERT_TRUE(Ini_SetString(QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("2"), link));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(str(read(target, "s", "x")), "2");
}

TEST_F(IniTest, ReadsSeeEveryChangeOfTheFile)
{
    const QString file = path(QStringLiteral("c.ini"));
    writeBytes(file, "[s]\nx = 1\n");
    EXPECT_EQ(str(read(file, "s", "x")), "1");
    // Changed in place at once, same size: a stamp alone could not tell.
    writeBytes(file, "[s]\nx = 2\n");
    EXPECT_EQ(str(read(file, "s", "x")), "2");
    // Changed through the layer, then by hand.
    ASSERT_TRUE(Ini_SetString(QStringLiteral("s"), QStringLiteral("x"), QStringLiteral("3"), file));
    EXPECT_EQ(str(read(file, "s", "x")), "3");
    writeBytes(file, "[s]\nx = 4\n");
    EXPECT_EQ(str(read(file, "s", "x")), "4");
    QFile::remove(file);
    EXPECT_EQ(str(read(file, "s", "x")), str(Def));

    // An old file whose stamp is trusted is still re-read once it changes.
    writeBytes(file, "[s]\nx = 5\n");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The file's time is set an hour back so its stamp looks settled. Two reads through the cache,
    // then the rewrite in 1015, must still be seen.
    f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
    f.close();
    EXPECT_EQ(str(read(file, "s", "x")), "5");
    EXPECT_EQ(str(read(file, "s", "x")), "5");
    writeBytes(file, "[s]\nx = 6\n");
    EXPECT_EQ(str(read(file, "s", "x")), "6");
}

TEST_F(IniTest, WritersOnSeveralThreadsLoseNothing)
{
    const QString file = path(QStringLiteral("t.ini"));
    constexpr int Threads = 4;
    constexpr int Keys = 25;
    std::vector<std::thread> writers;
    for (int t = 0; t < Threads; ++t) {
        // 4 threads write 25 distinct keys each, 100 in all, to one file. Every read-modify-write
        // must be serialised, or a key written by one thread is lost when another replaces the
        // file. Each call's result is ignored and only the final count is checked.
        writers.emplace_back([&, t] {
            for (int k = 0; k < Keys; ++k)
                Ini_SetString(QStringLiteral("s"), QStringLiteral("k%1_%2").arg(t).arg(k), QString::number(k), file);
        });
    }
    for (auto& w : writers)
        w.join();
    IniItems items;
    ASSERT_TRUE(Ini_ListItem(QStringLiteral("s"), file, &items));
    EXPECT_EQ(items.size(), Threads * Keys);
}

}  // namespace
