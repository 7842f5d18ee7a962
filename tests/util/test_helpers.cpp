// Small helpers: message boxes and combo-box lookup.
#include <QComboBox>

#include "test_support.h"
#include "util/msgbox.h"
#include "util/station_notices.h"

namespace {

// The responder replaces the real box, and whatever it returns is what question and warning
// return. The title comes from the program, not from the caller. question offers Yes|No and
// warning offers Ok alone.
TEST(MessageBoxes, AnsweredByTheResponderWithTheProgramTitle)
{
    std::vector<MsgBox::Shown> shown;
    MsgBox::setResponder([&](const MsgBox::Shown& box) {
        shown.push_back(box);
        return QMessageBox::No;
    });
    EXPECT_EQ(MsgBox::question(nullptr, QStringLiteral("Save?")), QMessageBox::No);
    EXPECT_EQ(MsgBox::warning(nullptr, QStringLiteral("Careful")), QMessageBox::No);
    // Cleared before the assertions, so a failing ASSERT cannot leave a responder referring to the
    // local vector after this test returns.
    MsgBox::clearResponder();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(str(shown[0].title), "Zentrova_1.0.0.36");
    EXPECT_EQ(str(shown[0].text), "Save?");
    EXPECT_EQ(shown[0].icon, QMessageBox::Question);
    EXPECT_EQ(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(shown[1].icon, QMessageBox::Warning);
    EXPECT_EQ(shown[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

// Returns the first index whose item data equals the value. No match, an empty combo and a null
// combo all give 0, which is also a valid index. Matching is by data, not text, so "b" finds
// nothing.
TEST(ComboLookup, IndexOfDataOrZero)
{
    QComboBox combo;
    EXPECT_EQ(GetIndexByMediaData(&combo, 5), 0);
    EXPECT_EQ(GetIndexByMediaData(nullptr, 5), 0);
    combo.addItem(QStringLiteral("a"), 3);
    combo.addItem(QStringLiteral("b"), 5);
    combo.addItem(QStringLiteral("c"), 5);
    EXPECT_EQ(GetIndexByMediaData(&combo, 5), 1);
    EXPECT_EQ(GetIndexByMediaData(&combo, 9), 0);
    EXPECT_EQ(GetIndexByMediaData(&combo, QStringLiteral("b")), 0);
}



// Raising a known key replaces its text in place, and raising the same text changes nothing. Each
// real change calls the callback and advances Generation once. Trace: three counted raises make 3,
// the repeat adds none, clearing an absent key adds none, and ClearPrefix("port") removing
// port3.report makes 4. Reset after the callback is removed tells no one.
TEST(StationNotices, RaiseReplaceClearInOrderAndTellEveryChange)
{
    StationNotices::Reset();
    int told = 0;
    StationNotices::SetChangedCallback([&] { ++told; });
    const quint64 start = StationNotices::Generation();

    StationNotices::Raise(QStringLiteral("records.away"), QStringLiteral("Records database away"));
    StationNotices::Raise(QStringLiteral("port3.report"), QStringLiteral("[3] report not written"));
    StationNotices::Raise(QStringLiteral("records.away"), QStringLiteral("Records database away, 4 waiting"));
    StationNotices::Raise(QStringLiteral("records.away"), QStringLiteral("Records database away, 4 waiting"));
    auto now = StationNotices::Snapshot();
    ASSERT_EQ(now.size(), 2);
    EXPECT_EQ(str(now[0].text), "Records database away, 4 waiting");  // kept its place
    EXPECT_EQ(str(now[1].key), "port3.report");
    EXPECT_EQ(told, 3);  // the repeated text changed nothing

    StationNotices::Clear(QStringLiteral("absent"));
    StationNotices::ClearPrefix(QStringLiteral("port"));
    now = StationNotices::Snapshot();
    ASSERT_EQ(now.size(), 1);
    EXPECT_EQ(str(now[0].key), "records.away");
    EXPECT_EQ(told, 4);
    EXPECT_EQ(StationNotices::Generation() - start, 4u);

    StationNotices::SetChangedCallback({});
    StationNotices::Reset();
    EXPECT_TRUE(StationNotices::Snapshot().isEmpty());
    EXPECT_EQ(told, 4);
}

}  // namespace
