// Small helpers: message boxes and combo-box lookup.
#include <QComboBox>

#include "test_support.h"
#include "util/msgbox.h"

namespace {

TEST(MessageBoxes, AnsweredByTheResponderWithTheProgramTitle)
{
    std::vector<MsgBox::Shown> shown;
    MsgBox::setResponder([&](const MsgBox::Shown& box) {
        shown.push_back(box);
        return QMessageBox::No;
    });
    EXPECT_EQ(MsgBox::question(nullptr, QStringLiteral("Save?")), QMessageBox::No);
    EXPECT_EQ(MsgBox::warning(nullptr, QStringLiteral("Careful")), QMessageBox::No);
    MsgBox::clearResponder();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(str(shown[0].title), "Zentrova_1.0.0.36");
    EXPECT_EQ(str(shown[0].text), "Save?");
    EXPECT_EQ(shown[0].icon, QMessageBox::Question);
    EXPECT_EQ(shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(shown[1].icon, QMessageBox::Warning);
    EXPECT_EQ(shown[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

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

}  // namespace
