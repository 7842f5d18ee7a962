// The configuration tab controller: which files are configurations, loading one into the record,
// the editor and the device library, checking and saving the editor's values, and what a loaded
// configuration changes in the rest of the window.
#include "config/tab_config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>

#include "config/config_host.h"
#include "config/config_file.h"
#include "config/config_layout.h"
#include "config/config_rules.h"
#include "config/dlg_newcfg_ctl.h"
#include "config/project_defaults.h"
#include "config/tab_config_editor.h"
#include "config/tab_config_pages.h"
#include "device/middle_io.h"
#include "device/middle_struct.h"
#include "util/msgbox.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/station_notices.h"
#include "util/tool.h"

namespace {

// Section holding each item's value, keyed by field name; SecVisible holds the same keys with
// "show" or "hide".
const QString SecProduction = QStringLiteral("ProductionConfig");
const QString SecVisible = QStringLiteral("Visible");
// Property of the editor table naming the row layout it was built for.
const char* const TableSignature = "zentrova_rows";

// Engineer or Administrator; only such users may create configurations and see the configuration
// tab.
bool AboveOperator()
{
    return ProgramInfo.iUserLevel == USER::Engineer || ProgramInfo.iUserLevel == USER::Administrator;
}

bool IsAdministrator()
{
    return ProgramInfo.iUserLevel == USER::Administrator;
}

QString ConfigPattern()
{
    return QStringLiteral("*.") + ConfigFileSuffix();
}

// Lower-case field names, with position i for field i. The sections read with these keys are
// looked up in lower case below ("socid", "projectcode").
QStringList FieldKeys()
{
    QStringList keys;
    for (int i = 0; i < ConfigFieldCount; ++i)
        keys << QString::fromLatin1(ConfigField(i).name).toLower();
    return keys;
}

// Hex with an optional 0x/0X prefix and surrounding blanks: " 0x1A " gives 26, and empty or
// non-hex text gives 0.
int HexOr0(const QString& text)
{
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        t = t.mid(2);
    bool ok = false;
    const int v = int(t.toUInt(&ok, 16));
    return ok ? v : 0;
}

// Decimal as ParseConfigInt reads it; the fallback is used when it rejects the text.
int DecOr(const QString& text, int fallback)
{
    int v = 0;
    return ParseConfigInt(text, &v) ? v : fallback;
}

QTableWidget* Table(ConfigHost& w)
{
    return w.configTab().table;
}

// Row r of the editor is the r-th shown item: calls act(row, item) for every shown item that has
// its row.
void ForEachShownRow(QTableWidget* table, const std::function<void(int, int)>& act)
{
    // The row counter advances for every shown item, even past the table's row count, so no item
    // is ever paired with the wrong row. Items beyond the table are simply skipped.
    int row = 0;
    for (int i = 0; i < ConfigItemCount; ++i) {
        if (!IsItemShown(i))
            continue;
        if (row < table->rowCount())
            act(row, i);
        ++row;
    }
}

// The save-as question, replaceable by tests.
std::function<QString(ConfigHost&, const QString&)>& SaveAsAsker()
{
    // Empty by default, which selects the file dialog below.
    static std::function<QString(ConfigHost&, const QString&)> asker;
    return asker;
}

QString AskSaveAsName(ConfigHost& w, const QString& proposed)
{
    if (SaveAsAsker())
        return SaveAsAsker()(w, proposed);
    // A name saved with the other edition's extension would not be listed again.
    QFileDialog dialog(w.hostWindow(), QStringLiteral("Save As Config"), proposed,
                       QStringLiteral("Config files (*.%1)").arg(ConfigFileSuffix()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(ConfigFileSuffix());
    // Cancel, or no file chosen, gives an empty name, which callers take as a signal to stop.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

// What the load of a configuration changed on its own: the operator sees it on the station's
// notices until a load without it.
void RaiseLoadNotices(const QString& name, const QString& unreadable, const QStringList& replaced,
                      const QStringList& cut)
{
    // Each key is raised or cleared on every load, so a clean load removes the notices an earlier
    // load left.
    if (!unreadable.isEmpty())
        StationNotices::Raise(QStringLiteral("config.unreadable"),
                              QStringLiteral("%1 cannot be read (%2): every item took its default").arg(name, unreadable));
    else
        StationNotices::Clear(QStringLiteral("config.unreadable"));
    QStringList parts;
    if (!replaced.isEmpty())
        parts << QStringLiteral("not a number, default used: ") + replaced.join(QStringLiteral(", "));
    if (!cut.isEmpty())
        parts << QStringLiteral("too long, cut to the field: ") + cut.join(QStringLiteral(", "));
    if (parts.isEmpty())
        StationNotices::Clear(QStringLiteral("config.defaults"));
    else
        StationNotices::Raise(QStringLiteral("config.defaults"), name + QStringLiteral(": ") + parts.join(QStringLiteral("; ")));
}

}  // namespace

// An empty function brings the file dialog back.
void TAB_Config_SetSaveAsAsker(std::function<QString(ConfigHost&, const QString&)> asker)
{
    SaveAsAsker() = std::move(asker);
}

namespace TAB_Config {

namespace {
std::atomic<int> g_loadCount{0};  // read by disk-result jobs
}

int LoadCount()
{
    return g_loadCount;
}

// Empty when the list is missing, empty or shows no text. Otherwise it is the current name
// resolved by Getfullpath with an empty folder part.
QString SelectedConfigFile(ConfigHost& w)
{
    auto* combo = w.configTab().files;
    if (!combo || combo->count() == 0 || combo->currentText().isEmpty())
        return QString();
    return Getfullpath(QString(), combo->currentText());
}

// Lists the configurations and succeeds at once when there is one. With none, an operator is asked
// to log in, and only an engineer or administrator may go on to the new-configuration dialog.
// Cancelling that dialog, like a failed login, returns false so the caller can exit. After
// creation the list is rebuilt and true is returned even if it stayed empty.
bool Init(ConfigHost& w)
{
    if (auto* pages = w.configTab().pages)
        pages->setCurrentIndex(0);
    ListIni(w);
    if (w.configTab().files->count() > 0)
        return true;

    if (!AboveOperator()) {
        w.askLogin();
    }
    if (!AboveOperator()) {
        OutputLog(QStringLiteral("[TAB_Config] No configuration and no login: exit"));
        return false;
    }
    dlg_newcfg create(w.hostWindow());
    if (create.exec() != QDialog::Accepted) {
        OutputLog(QStringLiteral("[TAB_Config] No configuration created: exit"));
        return false;
    }
    ListIni(w);
    return true;
}

// Both lists are cleared and then filled together, in the same order and with the lower-cased name
// as item data. That is why an index in one list is valid in the other.
void ListIni(ConfigHost& w)
{
    auto* mpList = w.configTab().mpFiles;
    auto* cfgList = w.configTab().files;
    mpList->clear();
    cfgList->clear();

    const QString folder = Platform::programFolder();
    QStringList unlisted;
    for (const QString& name : Platform::listFiles(folder, ConfigPattern())) {
        const QString file = Getfullpath(QString(), name);
        if (!QFileInfo(file).isFile())
            continue;
        if (IniFileUnreadable(file)) {
            // Every read of it would give the defaults, and no write can change it: leave it alone.
            OutputLog(QStringLiteral("[TAB_Config] %1 is not a readable INI file (repeated key or section, or a "
                                     "stray line): not listed")
                          .arg(name));
            unlisted << name;
            continue;
        }
        const QString fw = Ini_ReadString(SecProduction, QStringLiteral("fw_folder"), QString(), file);
        int project = DecOr(Ini_ReadString(SecProduction, QStringLiteral("ProjectCode"), QStringLiteral("0"), file), 0);
        // A file without a usable ProjectCode (absent or not a number) gets one from its SocID.
        // The derived code is written back with its row hidden, so listing can change the file;
        // the write happens even when the SocID maps to no project.
        if (project == 0) {
            const int soc = HexOr0(Ini_ReadString(SecProduction, QStringLiteral("SocID"), QStringLiteral("0"), file));
            project = SocID_To_ProjectCode(soc);
            IniBatch upgrade(file);
            upgrade.set(SecProduction, QStringLiteral("ProjectCode"), QString::number(project));
            upgrade.set(SecVisible, QStringLiteral("ProjectCode"), QStringLiteral("hide"));
            upgrade.commit();
        }
        // Files whose project is still 0 are dropped without a message or notice.
        if (project == 0)
            continue;
        const QString fwPath = Platform::findFileCaseInsensitive(Getfullpath(fw, QString()));
        // The firmware folder is looked up ignoring case. An empty or missing folder costs one
        // warning box per file and keeps the file off both lists.
        if (fw.isEmpty() || !QFileInfo(fwPath).isDir()) {
            MsgBox::warning(w.hostWindow(), QString::asprintf(" %s fw_folder\n not exist: %s", qPrintable(name), qPrintable(fw)));
            continue;
        }
        mpList->addItem(name, name.toLower());
        cfgList->addItem(name, name.toLower());
    }
    if (unlisted.isEmpty())
        StationNotices::Clear(QStringLiteral("config.unlisted"));
    else
        StationNotices::Raise(QStringLiteral("config.unlisted"),
                              QStringLiteral("Not listed, cannot be read (a repeated key or section, or a stray line): %1")
                                  .arg(unlisted.join(QStringLiteral(", "))));
}

void LoadConfig(ConfigHost& w)
{
    // A layout whose size differs from the field table would misalign items and fields, so nothing
    // is loaded or changed.
    if (CONFIGLAYOUT.size() != ConfigFieldCount) {
        std::fputs("ProductConfig Data Struct Miss\n", stdout);
        std::fflush(stdout);
        return;
    }
    auto* cfgList = w.configTab().files;
    // With no selected configuration, the record and editor keep what they hold.
    if (!cfgList || cfgList->count() == 0 || cfgList->currentText().isEmpty())
        return;
    const QString name = cfgList->currentText();
    const QString file = Getfullpath(QString(), name);

    // Checked only for reporting. The loop below still runs and fills every item from the sections
    // or from the defaults.
    const bool unreadable = IniFileUnreadable(file);
    const QStringList keys = FieldKeys();
    const QHash<QString, QString> values = IniReadSection(SecProduction, file, keys);
    const QHash<QString, QString> visible = IniReadSection(SecVisible, file, keys);

    const QString logFolder = values.value(QStringLiteral("log_folder"));
    ProgramInfo.FW_Folder = values.value(QStringLiteral("fw_folder"));
    // SocID is read as hex and ProjectCode as decimal. A missing or bad ProjectCode becomes 0, and
    // SaveDbgLog defaults to 1.
    ProgramInfo.SocID = HexOr0(values.value(QStringLiteral("socid"), QStringLiteral("0")));
    ProgramInfo.SaveDbgLog = DecOr(values.value(QStringLiteral("autosave_dbg_log"), QStringLiteral("1")), 1);
    ProgramInfo.ProjectCode = DecOr(values.value(QStringLiteral("projectcode"), QStringLiteral("0")), 0);

    bool logOk = true;
    QString logWhy;
    // InitLogPath hands back the folder even when it fails. The failure only stops the debug log,
    // and the matching notice is raised or cleared.
    ProgramInfo.Log_Folder = InitLogPath(logFolder, &logOk, &logWhy);
    OutputLog(QStringLiteral("[TAB_Config] ConfigFile=%1 - SocID=0x%2")
                  .arg(name, QString::number(uint32_t(ProgramInfo.SocID), 16)));
    if (!logOk) {
        OutputLog(QStringLiteral("[TAB_Config] Log folder %1: debug log not opened (%2)").arg(ProgramInfo.Log_Folder, logWhy));
        StationNotices::Raise(QStringLiteral("report.debug_log"),
                              QStringLiteral("Debug log not written: %1").arg(logWhy));
    } else {
        StationNotices::Clear(QStringLiteral("report.debug_log"));
    }
    if (unreadable)
        OutputLog(QStringLiteral("[TAB_Config] %1 is not a readable INI file (repeated key or section, or a stray "
                                 "line): every item takes its default")
                      .arg(name));

    // The project's LIMIT and DEFAULT texts must be in CONFIGLAYOUT before the rows are built and
    // the defaults are taken below.
    LoadProject_DefaultConfig(ProgramInfo.ProjectCode);
    ProjectUI_HideShow(w, ProgramInfo.ProjectCode);

    // Visibility first: it decides which items get a row.
    QVector<int> shownItems;
    for (int i = 0; i < ConfigItemCount; ++i) {
        CONFIGITEM& item = CONFIGLAYOUT[i];
        // A key missing from Visible falls back to DEF_VISIBLE. shownItems ends up in ascending
        // item order, which the single-pass row matching below relies on.
        item.VISIBLE = visible.contains(keys[i]) ? visible.value(keys[i]) : item.DEF_VISIBLE;
        if (IsItemShown(i))
            shownItems.append(i);
    }
    QTableWidget* table = Table(w);
    const QString signature = ConfigEditor::RowLayoutSignature(shownItems, IsAdministrator());
    // Same rows as the table holds (a reload, another file of the project): keep the editors and
    // give them the new values; otherwise build the table afresh.
    const bool rebuild = table->property(TableSignature).toString() != signature ||
                         table->rowCount() != shownItems.size();
    if (rebuild) {
        // The cached edit-box pointers are dropped before the rows are rebuilt. The signature is
        // cleared so that a build cut short is never taken for a matching table.
        ProgramInfo.sn_begin_editbox = nullptr;
        ProgramInfo.work_order_editbox = nullptr;
        table->setProperty(TableSignature, QString());
        ConfigEditor::PrepareTable(table, IsAdministrator());
    }

    // The record is zeroed, then every field is loaded from text in the loop, shown or not.
    std::memset(&w.productConfig(), 0, sizeof(w.productConfig()));
    int row = 0;
    QString lastGroup;
    QStringList replaced, cut;
    for (int i = 0; i < ConfigItemCount; ++i) {
        const CONFIGITEM& item = CONFIGLAYOUT[i];
        const QString& key = keys[i];
        // The file's value is used, else the item's default. For a shown item, the text stored is
        // the one the row's editor returns, not the raw text.
        QString text = values.contains(key) ? values.value(key) : item.DEFAULT;
        if (row < shownItems.size() && shownItems[row] == i) {
            text = rebuild ? ConfigEditor::AddRow(w, table, row, i, text, &lastGroup)
                           : ConfigEditor::SetRow(table, row, i, text);
            ++row;
        }
        // Loading reports a text that is not a number (a default is used) or one cut to the
        // field's size. Both kinds are gathered for the notices.
        const ConfigStore stored = ConfigField_Load(w.productConfig(), i, text, name);
        const QString described = QStringLiteral("%1 (%2 = \"%3\")").arg(item.ITEM_NAME, QLatin1String(ConfigField(i).name), text);
        if (stored == ConfigStore::NotNumber)
            replaced << described;
        else if (stored == ConfigStore::Cut)
            cut << described;
    }
    // An unreadable file takes precedence over a missing one; a readable file gives no reason and
    // clears that notice.
    RaiseLoadNotices(name,
                     unreadable                      ? QStringLiteral("a repeated key or section, or a stray line")
                     : !QFileInfo(file).isReadable() ? QStringLiteral("missing, or no right to read it")
                                                     : QString(),
                     replaced, cut);
    // Drops rows left over from a previous, longer build. The signature is set only after a full
    // rebuild.
    table->setRowCount(row);
    if (rebuild)
        table->setProperty(TableSignature, signature);

    // The flash position names belong to the firmware folder just loaded: views reload them.
    ++g_loadCount;
    // The window follows the record first, then the bin-level and QC pages load, and the record
    // goes to the device library. The changed flag is cleared last, after all the loading.
    LoadConfig_Finished(w);
    TAB_Config_BinLevel::LoadBinLevel(w);
    TAB_Config_QCSet::LoadConfig(w);
    midLoadConfigToDLL(w.productConfig());
    ProgramInfo.cfg_changed = false;
}

QVector<QString> EditorValues(ConfigHost& w)
{
    // Indexed by item; hidden items and items without a row stay as empty strings.
    QVector<QString> values(ConfigItemCount);
    QTableWidget* table = Table(w);
    ForEachShownRow(table, [&](int row, int item) { values[item] = ConfigEditor::RowValue(table, row); });
    return values;
}

// Both sections are deleted and rewritten in full, so keys the layout no longer has disappear from
// the file. Shown items take the editor's text, which is also written into the record. Other items
// keep the record's text and are written as hidden. Nothing reaches the file until commit.
bool SaveConfig(ConfigHost& w, const QString& filePath)
{
    QTableWidget* table = Table(w);
    IniBatch batch(filePath);
    batch.delSection(SecProduction);
    batch.delSection(SecVisible);
    int row = 0;
    for (int i = 0; i < ConfigItemCount; ++i) {
        const QString key = QLatin1String(ConfigField(i).name);
        if (IsItemShown(i) && row < table->rowCount()) {
            // A list showing no option (a hand-edited value that neither it nor the default
            // matches) keeps the loaded value rather than writing an empty one.
            const QString text = ConfigEditor::RowUnset(table, row) ? ConfigField_ToText(w.productConfig(), i)
                                                                    : ConfigEditor::RowValue(table, row);
            ConfigField_FromText(w.productConfig(), i, text);
            // Only this item's own visibility changes: later rows keep the mapping of the build.
            CONFIGLAYOUT[i].VISIBLE = ConfigEditor::RowVisible(table, row);
            batch.set(SecProduction, key, text);
            batch.set(SecVisible, key, CONFIGLAYOUT[i].VISIBLE.toLower());
            ++row;
        } else {
            batch.set(SecProduction, key, ConfigField_ToText(w.productConfig(), i));
            batch.set(SecVisible, key, QStringLiteral("hide"));
        }
    }
    TAB_Config_BinLevel::SaveBinLevel(w, batch);
    TAB_Config_QCSet::SaveConfig(w, batch);
    if (!batch.commit()) {
        // The edits stay in the editor, so the user can save again (or elsewhere) once the file is fixed.
        MsgBox::warning(w.hostWindow(), QStringLiteral("Save Config fail:\n%1").arg(QDir::toNativeSeparators(filePath)));
        return false;
    }
    // A successful save reloads from the file, so the record, editor and device library show what
    // was written.
    LoadConfig(w);
    return true;
}

bool CheckLimit(ConfigHost& w)
{
    // The editor's values are checked first, and the bin-level limits only when those pass. The
    // first failure shows its message and returns false.
    const QString message = CheckConfigValues(EditorValues(w));
    if (!message.isEmpty()) {
        MsgBox::warning(w.hostWindow(), message);
        return false;
    }
    return TAB_Config_BinLevel::CheckLimit(w);
}

void cfg_btndefault_clicked(ConfigHost& w)
{
    QTableWidget* table = Table(w);
    const bool administrator = IsAdministrator();
    // Each shown row returns to its default, with the administrator flag passed to RowDefault.
    ForEachShownRow(table, [&](int row, int item) { ConfigEditor::RowDefault(table, row, item, administrator); });
    TAB_Config_QCSet::DefaultConfig(w);
    TAB_Config_BinLevel::DefaultConfig(w);
}

void LoadConfig_Finished(ConfigHost& w)
{
    const PRODUCTIONCONFIG& cfg = w.productConfig();

    // Production states the configuration offers.
    if (auto* states = w.configTab().mpStates) {
        // The previously chosen state is kept when the new configuration still offers it;
        // otherwise the first entry is chosen.
        const QVariant remembered = states->currentData();
        states->clear();
        for (const auto& e : ProductionStateEntries(cfg.op_fix_production))
            states->addItem(e.first, e.second);
        int index = remembered.isValid() ? states->findData(remembered) : -1;
        states->setCurrentIndex(index >= 0 ? index : 0);
    }

    // QC and bin-level pages follow their states.
    if (auto* pages = w.configTab().pages) {
        // Adds a page only when it is absent and removes it only when it is present, so repeated
        // loads never duplicate a tab. An out-of-range position makes QTabWidget append the page.
        auto place = [pages](QWidget* page, bool wanted, int position, const QString& title) {
            if (!page)
                return;
            const int at = pages->indexOf(page);
            if (wanted && at < 0)
                pages->insertTab(position, page, title);
            else if (!wanted && at >= 0)
                pages->removeTab(at);
        };
        // op_fix_production is a bit mask: its QC Check and Bin Level bits decide these two pages.
        place(w.configTab().qcPage, cfg.op_fix_production & STATE::QCCheck, 1,
              QStringLiteral("QC Setting"));
        place(w.configTab().binPage, cfg.op_fix_production & STATE::BinLevel, 2,
              QStringLiteral("Bin Level Setting"));
    }

    // User level: the login button and the configuration tab.
    const bool above = AboveOperator();
    if (auto* admin = w.configTab().admin)
        admin->setText(ProgramInfo.iUserLevel == USER::Administrator ? QStringLiteral("Administrator")
                       : ProgramInfo.iUserLevel == USER::Engineer    ? QStringLiteral("Engineer")
                                                                     : QStringLiteral("Operator"));
    auto* tabs = w.configTab().tabs;
    if (tabs) {
        QWidget* configTab = w.configTab().configPage;
        if (configTab) {
            // The configuration tab is put at index 1 for engineers and administrators. For
            // operators it is removed only when it sits at that index.
            if (above && tabs->indexOf(configTab) < 0)
                tabs->insertTab(1, configTab, QIcon(QStringLiteral(":/Resource/fn_set.png")), QStringLiteral("Config Set"));
            else if (!above && tabs->indexOf(configTab) == 1)
                tabs->removeTab(1);
        }
        // In lite mode the result page is removed wherever it sits.
        if (Quillet_Mode) {
            if (QWidget* result = w.configTab().resultPage) {
                const int at = tabs->indexOf(result);
                if (at >= 0)
                    tabs->removeTab(at);
            }
        }
    }

    auto* wo = w.configTab().workOrder;
    // Notified only when both the work order label and the tab widget exist.
    if (wo && tabs)
        w.tabsChanged();

    if (auto* killfw = w.configTab().killFw)
        killfw->setVisible(!Quillet_Mode && (above || cfg.op_support_killfw != 0));

    // The title also says which device library the station runs on: a line must never take the
    // simulated bench for its disks, nor wonder why real disks show an empty bench.
    QString title = QLatin1String(Project_Title) + QLatin1Char(' ') + ConfigText(cfg.titlebar_string);
    const QString library = midLibraryTitle(midLoadedChoice());
    if (!library.isEmpty())
        title += QStringLiteral(" - ") + library;
    w.hostWindow()->setWindowTitle(title);

    // display_font_size 0 picks one font and any other value the other; the same font is reused
    // for the panel texts below.
    const QString font = cfg.display_font_size == 0 ? QStringLiteral("font:12px \"Microsoft JhengHei\";")
                                                    : QStringLiteral("font:12px \"Arial Black\";");
    if (wo) {
        wo->setStyleSheet(font);
        const QString order = ConfigText(cfg.work_order);
        // An empty work order clears the label instead of showing the prefix alone.
        wo->setText(order.isEmpty() ? QString() : QString::asprintf("Order Number : %s", qPrintable(order)));
    }

    // Acts only when the auto mode leaves the barcode state open (-1). A configuration value other
    // than -1 sets the box and locks it, while -1 restores the stored registry choice and lets the
    // user change it.
    if (ProgramInfo.AutoMode_BarcodeState == -1) {
        if (auto* force = w.configTab().forceBarcode) {
            if (cfg.barcode_control != -1) {
                force->setChecked(cfg.barcode_control != 0);
                force->setEnabled(false);
            } else {
                force->setChecked(Reg_ReadItem(QLatin1String(RegKey), QStringLiteral("bForceBarcode"), 0) != 0);
                force->setEnabled(true);
            }
        }
    }
    // The panel's texts get their font before the refresh that configurationLoaded() brings, which
    // may grey a row out on top of it.
    const QString panel = font + QStringLiteral(" color: rgb(50, 50, 50);");
    for (QWidget* label : w.configTab().panelTexts)
        label->setStyleSheet(panel);
    w.configurationLoaded();
}

void cfg_btnsave_clicked(ConfigHost& w)
{
    if (!CheckLimit(w))
        return;
    // Saves to the selected file only after the checks pass; the success box appears only when the
    // write committed.
    if (SaveConfig(w, SelectedConfigFile(w)))
        MsgBox::information(w.hostWindow(), QStringLiteral("Save Config finish"));
}

void cfg_btnsaveas_clicked(ConfigHost& w)
{
    if (!CheckLimit(w))
        return;
    auto* cfgList = w.configTab().files;
    // The proposed name is the current name with an "as_" prefix, resolved the same way as the
    // listed files.
    const QString proposed = Getfullpath(QString(), QStringLiteral("as_") + cfgList->currentText());
    const QString target = AskSaveAsName(w, proposed);
    if (target.isEmpty())
        return;
    if (!SaveConfig(w, target))
        return;
    MsgBox::information(w.hostWindow(), QStringLiteral("Save Config finish"));
    // After saving, the lists are rebuilt so the new file appears.
    Init(w);
}

void cfg_btnnewcfg_clicked(ConfigHost& w)
{
    dlg_newcfg dialog(w.hostWindow());
    // Relists only when a configuration was created.
    if (dialog.exec() == QDialog::Accepted)
        Init(w);
}

void cfg_comboconfig_currentIndexChanged(ConfigHost& w, int index)
{
    // Loads the newly selected configuration, then mirrors the index to the production list.
    LoadConfig(w);
    // The two lists hold the same entries; an emptied list has nothing to hand over.
    auto* mpList = w.configTab().mpFiles;
    if (mpList && index >= 0 && index < mpList->count())
        mpList->setCurrentIndex(index);
}

}  // namespace TAB_Config
