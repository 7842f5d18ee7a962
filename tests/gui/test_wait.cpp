// The wait dialog and its two jobs.
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "app/dlg_main_ctl.h"
#include "app/dlg_wait_ctl.h"
#include "station_fixture.h"
#include "util/program_info.h"

namespace {

// Gives each test a fresh station folder and main window, so no dialog or job from one test can
// reach the next.
class Wait : public ::testing::Test {
protected:
    void SetUp() override
    {
        w = station.makeWindow();
        // Start-up that ended leaves AppRunTimer null, as the non-administrator test shows, so the
        // next line could not run; asserting here stops the test first.
        ASSERT_FALSE(w->StartupEnded());
        w->AppRunTimer->setInterval(20);
    }
    StationFixture station;
    MainWindow* w = nullptr;
};

}  // namespace

TEST_F(Wait, DialogLookAndSharedFields)
{
    // A 1 left over in the shared flag would make the next timer tick close a new dialog at once,
    // so the constructor must clear it; the last check proves that.
    dlg_wait::finishjob = 1;
    dlg_wait dlg("Wait Scan Disk ...", w);
    EXPECT_EQ(dlg.objectName(), QStringLiteral("dlg_wait"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Wait"));
    EXPECT_EQ(dlg.size(), QSize(387, 86));
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(dlg.windowIcon().isNull());
    auto* logo = dlg.findChild<QLabel*>("dlg_wait_logo");
    auto* label = dlg.findChild<QLabel*>("dlg_wait_label");
    ASSERT_TRUE(logo && label);
    EXPECT_EQ(logo->geometry(), QRect(20, 10, 64, 64));
    EXPECT_FALSE(logo->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(label->geometry(), QRect(100, 10, 281, 64));
    EXPECT_EQ(label->text(), QStringLiteral("Wait Scan Disk ..."));
    // The message is static and shared with the job thread; constructing the dialog publishes its
    // text there.
    EXPECT_EQ(dlg_wait::waitMsg(), QStringLiteral("Wait Scan Disk ..."));
    EXPECT_EQ(dlg_wait::finishjob.load(), 0);
}

TEST_F(Wait, EscapeDoesNotCloseIt)
{
    dlg_wait* dlg = w->CreateWaitDialog("Wait Scan Disk ...");
    dlg->show();
    QTest::keyClick(dlg, Qt::Key_Escape);
    // Both the key and a direct reject leave the dialog open; done(1) closes it so the teardown
    // finds no open modal.
    dlg->reject();
    QApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    dlg->done(1);
}

TEST_F(Wait, ScanJobEndsItsDialogAtTheNextTick)
{
    dlg_wait* dlg = w->CreateWaitDialog("Wait Scan Disk ...");
    dlg->waitScanDisk(*w);
    // exec returns 1 once a timer tick sees the finished job; that tick also clears the flag.
    EXPECT_EQ(dlg->exec(), 1);
    EXPECT_EQ(dlg_wait::finishjob.load(), 0);
    // The thread may still be winding down after the dialog closed, so it is joined before
    // jobRunning is checked.
    dlg->joinJob();
    EXPECT_FALSE(dlg->jobRunning());
}

TEST_F(Wait, DiskResultJobPublishesItsProgress)
{
    dlg_wait* dlg = w->CreateWaitDialog("Wait disk response data ...");
    dlg->waitDiskResult(*w, 6);  // no disk there: the job still runs to the end
    EXPECT_EQ(dlg->exec(), 1);
    // The job appends its progress to the base text, reaching " (100%)" at the end.
    EXPECT_EQ(dlg_wait::waitMsg(), QStringLiteral("Wait disk response data ... (100%)"));
    EXPECT_EQ(dlg->message(), QStringLiteral("Wait disk response data ... (100%)"));
}

TEST_F(Wait, NewDialogReplacesTheClosedOne)
{
    // A QPointer, because CreateWaitDialog deletes the closed dialog and the pointer must read
    // null afterwards.
    QPointer<dlg_wait> first = w->CreateWaitDialog("one");
    first->waitScanDisk(*w);
    first->exec();
    dlg_wait* second = w->CreateWaitDialog("two");
    EXPECT_TRUE(first.isNull());  // the closed one is gone, its job joined
    EXPECT_EQ(w->waitdlg, second);
    EXPECT_EQ(second->message(), QStringLiteral("two"));
}

TEST_F(Wait, ClosingTheWindowWaitsForARunningJob)
{
    dlg_wait* dlg = w->CreateWaitDialog("Wait disk response data ...");
    dlg->waitDiskResult(*w, 0);  // takes half a second
    EXPECT_TRUE(dlg->jobRunning());
    station.closeWindow();  // must not leave the job thread behind
    // The message can only reach 100% if closing the window waited for the job to end.
    EXPECT_EQ(dlg_wait::waitMsg(), QStringLiteral("Wait disk response data ... (100%)"));
}
