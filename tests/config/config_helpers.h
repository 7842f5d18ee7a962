// Shared pieces of the configuration GUI tests: writing configuration files into a fixture station,
// finding editor rows by their label, and acting on the next modal dialog.
#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>

#include "station_fixture.h"

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "{" << list.join(QStringLiteral(" | ")).toStdString() << "}";
}

class MainWindow;
class QTableWidget;
class QWidget;

// A configuration as New Config writes it (project defaults, firmware folder), then the given
// [ProductionConfig] keys changed. Returns the file path.
QString WriteConfig(StationFixture& station, const QString& name, int project,
                    const QMap<QString, QString>& changes = {}, const QString& fwFolder = QStringLiteral("FW"));
void SetKeys(const QString& file, const QString& section, const QMap<QString, QString>& values);
QString ReadKey(const QString& file, const QString& section, const QString& key);
QStringList SectionOrder(const QString& file);

QTableWidget* CfgTable(MainWindow* w);
// Row of the editor whose "Config Item" column reads label; -1 when there is none.
int RowOf(MainWindow* w, const QString& label);
QWidget* EditorOf(MainWindow* w, const QString& label);
QWidget* ViewBoxOf(MainWindow* w, const QString& label);
QStringList ShownItems(MainWindow* w);

// Runs act on the next modal dialog (other than a wait dialog) shown within timeoutMs.
void OnNextModal(std::function<void(QDialog*)> act, int timeoutMs = 5000);

// Message-box texts shown since the last clearBoxes().
QStringList BoxTexts(const StationFixture& station);

// Base of the GUI tests: a fresh item table, fast password hashing, no save-as dialog.
class ConfigGuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    StationFixture station{StationFixture::WithoutConfig};
};
