// Device records as the library sees them, and their UTF-16 text fields.
#include <cstddef>
#include <cstring>

#include "device/middleware_abi.h"
#include "test_support.h"
#include "util/utf16.h"

namespace {

// These sizes and offsets fix the layout of the records shared with the library. Changing a
// field's width or the padding would move every field that follows.
TEST(Records, SizesAndKeyOffsets)
{
    EXPECT_EQ(sizeof(MIDMPINFO), 4640u);
    EXPECT_EQ(sizeof(DISKINFO), 5648u);
    EXPECT_EQ(sizeof(DISKLIST), 146848u);
    EXPECT_EQ(sizeof(MPGROWNDEFECT), 40u);
    EXPECT_EQ(sizeof(MPGROWNDEFECTLIST), 10244u);
    EXPECT_EQ(sizeof(DEFECTINFO), 4u);
    EXPECT_EQ(sizeof(DEFECTLIST), 65536u);
    EXPECT_EQ(sizeof(NVME_HEALTH_INFO_LOG_QVU), 512u);
    EXPECT_EQ(offsetof(DISKINFO, MpInfo), 1008u);
    EXPECT_EQ(offsetof(MIDMPINFO, ddr_failed_addr), 2992u);
    EXPECT_EQ(offsetof(MIDMPINFO, ddr_train_eye_weight), 4616u);
    EXPECT_EQ(offsetof(DISKINFO, nand_devids), 693u);
    EXPECT_EQ(offsetof(DISKINFO, origin_fw_name), 710u);
    EXPECT_EQ(offsetof(NVME_HEALTH_INFO_LOG_QVU, TemperatureSensor8), 214u);
    // The check holds only if DiskInfo sits at offset 0, so the DISKINFO entries start the record
    // and follow each other with no gap.
    EXPECT_EQ(offsetof(DISKLIST, DiskInfo) + 5 * sizeof(DISKINFO), 5u * 5648u);
}

TEST(Records, DefectEntryDecodesFromItsBytes)
{
    // Two little-endian words as the library writes them: 0x0400, 0x4005.
    const unsigned char bytes[4] = {0x00, 0x04, 0x05, 0x40};
    DEFECTINFO d;
    std::memcpy(&d, bytes, sizeof d);
    EXPECT_EQ(d.pln(), 0);
    EXPECT_EQ(d.lun(), 0);
    EXPECT_EQ(d.ce(), 0);
    EXPECT_EQ(d.ch(), 0);
    EXPECT_EQ(d.rdtloop(), 1);
    EXPECT_EQ(d.blkno(), 5);
    EXPECT_EQ(d.dfecttype(), 2);

    // The arguments are ch, ce, lun, pln, rdtloop, blkno and dfecttype. Each maximum, such as 63
    // for six bits or 0x1FFF for thirteen, sets every bit of both words.
    const DEFECTINFO all = DEFECTINFO::make(7, 7, 3, 3, 63, 0x1FFF, 7);
    EXPECT_EQ(all.word0, 0xFFFF);
    EXPECT_EQ(all.word1, 0xFFFF);
    const DEFECTINFO mixed = DEFECTINFO::make(5, 2, 1, 3, 9, 4000, 6);
    EXPECT_EQ(mixed.ch(), 5);
    EXPECT_EQ(mixed.ce(), 2);
    EXPECT_EQ(mixed.lun(), 1);
    EXPECT_EQ(mixed.pln(), 3);
    EXPECT_EQ(mixed.rdtloop(), 9);
    EXPECT_EQ(mixed.blkno(), 4000);
    EXPECT_EQ(mixed.dfecttype(), 6);
}

TEST(Utf16Fields, FullFieldReadsBackWholeAndNeverPastTheArray)
{
    DISKINFO disk;
    std::memset(&disk, 0, sizeof disk);
    const QString name64 = QStringLiteral("M").repeated(32) + QStringLiteral("\u53F0").repeated(32);
    ASSERT_EQ(name64.size(), 64);
    // SetUtf16Field returns the number of UTF-16 units stored. A 64-unit text fills ModelName with
    // no terminator left.
    EXPECT_EQ(SetUtf16Field(disk.ModelName, name64), 64u);
    // The next field starts right behind: fill it so a reader that runs on would show it.
    SetUtf16Field(disk.FWVersion, QStringLiteral("FWVERSION"));
    // Utf16Field stops at the end of the array even with no terminator, so FWVersion's text is not
    // read into the model name.
    EXPECT_EQ(Utf16Field(disk.ModelName), name64);
    EXPECT_NE(disk.ModelName[63], u'\0');

    // Longer text is cut to the field size. The following FWVersion field must stay intact.
    EXPECT_EQ(SetUtf16Field(disk.ModelName, name64 + QStringLiteral("overflow")), 64u);
    EXPECT_EQ(Utf16Field(disk.ModelName), name64);
    EXPECT_EQ(str(Utf16Field(disk.FWVersion)), "FWVERSION");

    // A shorter write clears every unit after the text, so no tail of the earlier 64-unit name
    // survives.
    EXPECT_EQ(SetUtf16Field(disk.ModelName, QStringLiteral("short")), 5u);
    EXPECT_EQ(str(Utf16Field(disk.ModelName)), "short");
    for (size_t i = 5; i < 64; ++i)
        EXPECT_EQ(disk.ModelName[i], u'\0');

    // A pair of surrogates is never cut in half at the end of the field.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // The surrogate pair is left out whole, so only the 15 'x' units are stored.
    EXPECT_EQ(SetUtf16Field(disk.soc_ver, QStringLiteral("x").repeated(15) + emoji), 15u);
    EXPECT_EQ(str(Utf16Field(disk.soc_ver)), std::string(15, 'x'));

    // A null field pointer gives an empty string.
    EXPECT_TRUE(Utf16Field_Read(nullptr, 8).isEmpty());
    // ToU16 gives one unit per character, and c_str() provides a terminator just past the last
    // unit.
    const std::u16string u = ToU16(QStringLiteral("\\\\.\\PhysicalDrive1"));
    EXPECT_EQ(u.size(), 18u);
    EXPECT_EQ(u.c_str()[18], u'\0');
}

}  // namespace
