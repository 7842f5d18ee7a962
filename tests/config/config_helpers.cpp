/*
 * Supports the configuration GUI tests in three ways. WriteConfig builds a file with the same
 * writer New Config uses and then changes keys through one IniBatch commit. The table lookups find
 * editor rows by the text of their item column and fetch the value or view widget of that row.
 * OnNextModal answers a modal dialog by polling from whatever event loop is running, so it must be
 * called before the step that opens the dialog. SetUp and TearDown reset the shared item table,
 * password hashing and save-as asker, so that no test inherits another's state.
 */
#include "config_helpers.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>

#include "app/dlg_main_ctl.h"
#include "app/dlg_passwd_ctl.h"
#include "config/config_file.h"
#include "config/config_layout.h"
#include "config/dlg_newcfg_ctl.h"
#include "config/tab_config_pages.h"
#include "config/tab_config_editor.h"
#include "util/tool.h"

QString WriteConfig(StationFixture& station, const QString& name, int project,
                    const QMap<QString, QString>& changes, const QString& fwFolder)
{
    const QString file = station.path(name);
    EXPECT_TRUE(dlg_newcfg::WriteNewConfig(file, project, fwFolder));
    SetKeys(file, QStringLiteral("ProductionConfig"), changes);
    // Writing a project's defaults can leave the shared item table set up for that project.
    // Resetting it here means the next window starts from a fresh table, as at SetUp.
    ResetConfigLayout();
    return file;
}

void SetKeys(const QString& file, const QString& section, const QMap<QString, QString>& values)
{
    // All changes are committed together; an empty map still commits and is expected to succeed.
    IniBatch batch(file);
    for (auto it = values.begin(); it != values.end(); ++it)
        batch.set(section, it.key(), it.value());
    EXPECT_TRUE(batch.commit());
}

QString ReadKey(const QString& file, const QString& section, const QString& key)
{
    // The "<missing>" default tells an absent key apart from one whose value is empty, such as
    // disk_size.
    return Ini_ReadString(section, key, QStringLiteral("<missing>"), file);
}

QStringList SectionOrder(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    QStringList order;
    // The pattern allows a trailing \r, because the files use CRLF line ends and each line is
    // split only at '\n'.
    static const QRegularExpression section(QStringLiteral("^\\[(.*)\\]\\r?$"));
    for (const QByteArray& line : f.readAll().split('\n')) {
        const auto m = section.match(QString::fromUtf8(line));
        if (m.hasMatch())
            order << m.captured(1);
    }
    return order;
}

QTableWidget* CfgTable(MainWindow* w)
{
    return w->widget<QTableWidget>("cfg_tablewidget");
}

int RowOf(MainWindow* w, const QString& label)
{
    QTableWidget* t = CfgTable(w);
    // Rows without an item cell are skipped, and the first row with a matching label wins.
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->item(r, ConfigEditor::ColItem) && t->item(r, ConfigEditor::ColItem)->text() == label)
            return r;
    return -1;
}

QWidget* EditorOf(MainWindow* w, const QString& label)
{
    const int row = RowOf(w, label);
    return row < 0 ? nullptr : CfgTable(w)->cellWidget(row, ConfigEditor::ColValue);
}

QWidget* ViewBoxOf(MainWindow* w, const QString& label)
{
    const int row = RowOf(w, label);
    return row < 0 ? nullptr : CfgTable(w)->cellWidget(row, ConfigEditor::ColView);
}

QStringList ShownItems(MainWindow* w)
{
    QStringList items;
    QTableWidget* t = CfgTable(w);
    for (int r = 0; r < t->rowCount(); ++r)
        items << (t->item(r, ConfigEditor::ColItem) ? t->item(r, ConfigEditor::ColItem)->text() : QString());
    return items;
}

void OnNextModal(std::function<void(QDialog*)> act, int timeoutMs)
{
    // The timer checks every 10 ms for an active modal QDialog, skipping the wait dialog. It stops
    // at the first other dialog or once timeoutMs has passed. act runs only when a dialog was
    // found before expiry. The timer is freed with deleteLater because this code runs inside its
    // own timeout signal.
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, act, timeoutMs] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        const bool expired = clock->elapsed() > timeoutMs;
        if ((dialog && dialog->objectName() != QLatin1String("dlg_wait")) || expired) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            if (dialog && !expired)
                act(dialog);
        }
    });
    poll->start(10);
}

QStringList BoxTexts(const StationFixture& station)
{
    QStringList texts;
    for (const MsgBox::Shown& box : station.boxes())
        texts << box.text;
    return texts;
}

void ConfigGuiTest::SetUp()
{
    ResetConfigLayout();
    // A low iteration count keeps password hashing fast in tests; TearDown sets both this and the
    // save-as asker back.
    Passwd::SetIterationsForTesting(1000);
    TAB_Config_SetSaveAsAsker(nullptr);
}

void ConfigGuiTest::TearDown()
{
    // The window is destroyed before the item table is reset, so that it never outlives the table
    // it was built from.
    station.destroyWindow();
    TAB_Config_SetSaveAsAsker(nullptr);
    Passwd::SetIterationsForTesting(0);
    ResetConfigLayout();
}
