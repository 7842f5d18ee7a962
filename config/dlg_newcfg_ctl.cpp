/*
 * Builds the New Config dialog and, when Save is pressed, checks the name, project and firmware
 * folder before writing the new configuration file. The slot on_dlg_newcfg_btnOK_clicked runs the
 * checks one by one and shows a warning for the first that fails. If every check passes,
 * WriteNewConfig writes the project's defaults through one IniBatch, and the dialog then closes
 * with accept.
 */
#include "config/dlg_newcfg_ctl.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegExpValidator>
#include <QRegularExpression>

#include "config/config_file.h"
#include "config/config_layout.h"
#include "config/dialog_style.h"
#include "config/project_defaults.h"
#include "device/middle_struct.h"
#include "util/msgbox.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace {

// Places a right-aligned 120×22 caption at the given position. The parent owns the label.
QLabel* Label(QWidget* parent, const QString& text, int x, int y)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(x, y, 120, 22);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

}  // namespace

dlg_newcfg::dlg_newcfg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_newcfg"));
    setWindowTitle(QStringLiteral("New Config"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(459, 204);
    InitBuiltinImages();
    setWindowIcon(QIcon(QStringLiteral(":/Resource/Logo.ico")));
    setStyleSheet(DialogStyleSheet(true));

    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("dlg_newcfg_logo"));
    logo->setGeometry(20, 20, 64, 64);
    logo->setPixmap(QPixmap(QStringLiteral(":/Resource/newcfg_logo.png")));
    logo->setScaledContents(true);

    Label(this, QStringLiteral("Config Name :"), 100, 20);
    cfgname = new QLineEdit(QStringLiteral("Config_New"), this);
    cfgname->setObjectName(QStringLiteral("dlg_newcf_cfgname"));
    cfgname->setGeometry(230, 20, 200, 22);
    cfgname->setAttribute(Qt::WA_InputMethodEnabled, false);
    // The validator is owned by the line edit. Input methods are switched off so that only the
    // characters the pattern accepts can be typed.
    cfgname->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9a-zA-Z_\\-]{64}")), cfgname));

    Label(this, QStringLiteral("Project IC Code :"), 100, 60);
    comboproject = new QComboBox(this);
    comboproject->setObjectName(QStringLiteral("dlg_newcfg_comboproject"));
    comboproject->setGeometry(230, 60, 200, 22);
    // The None entry has empty text, so choosing it fails the empty-text check when Save is
    // pressed. Each entry's data is the project code that WriteNewConfig receives.
    comboproject->addItem(QString(), int(PROJECT::None));
    comboproject->addItem(QStringLiteral("QV7130 (Corvin)"), int(PROJECT::Corvin));
    comboproject->addItem(QStringLiteral("QV7120 (Tamber Plus)"), int(PROJECT::TamberPlus1));
    comboproject->addItem(QStringLiteral("QV7110 (Tamber)"), int(PROJECT::Tamber));

    Label(this, QStringLiteral("FW Package Folder :"), 100, 100);
    combofwdir = new QComboBox(this);
    combofwdir->setObjectName(QStringLiteral("dlg_newcfg_combofwdir"));
    combofwdir->setGeometry(230, 100, 200, 22);
    // The empty entry means no folder has been picked. "." stands for the program folder itself.
    // After these come the program folder's subfolders in case-insensitive name order, skipping
    // any whose names start with '.'.
    combofwdir->addItem(QString());
    combofwdir->addItem(QStringLiteral("."));
    const QDir program(Platform::programFolder());
    for (const QString& dir : program.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase))
        if (!dir.startsWith(QLatin1Char('.')))
            combofwdir->addItem(dir);

    btnOK = new QPushButton(QStringLiteral("Save"), this);
    btnOK->setObjectName(QStringLiteral("dlg_newcfg_btnOK"));
    btnOK->setGeometry(230, 150, 200, 32);
    btnOK->setAutoDefault(false);

    setTabOrder(cfgname, comboproject);
    setTabOrder(comboproject, combofwdir);
    setTabOrder(combofwdir, btnOK);
    connect(btnOK, &QPushButton::clicked, this, &dlg_newcfg::on_dlg_newcfg_btnOK_clicked);
}

bool dlg_newcfg::WriteNewConfig(const QString& file, int project, const QString& fwFolder)
{
    // Runs before the loop below reads CONFIGLAYOUT.
    LoadProject_DefaultConfig(project);
    const QString production = QStringLiteral("ProductionConfig");
    const QString visible = QStringLiteral("Visible");
    IniBatch batch(file);
    // Every item gets its default in ProductionConfig and its default visibility, lower-cased, in
    // Visible.
    for (int i = 0; i < ConfigItemCount; ++i) {
        const QString key = QLatin1String(ConfigField(i).name);
        batch.set(production, key, CONFIGLAYOUT[i].DEFAULT);
        batch.set(visible, key, CONFIGLAYOUT[i].DEF_VISIBLE.toLower());
    }
    // Written as "0x" followed by upper-case hex digits, so a SoC ID of 255 is stored as "0xFF".
    batch.set(production, QStringLiteral("SocID"),
              QStringLiteral("0x") + QString::number(uint32_t(ProjectCode_To_SocID(project)), 16).toUpper());
    batch.set(production, QStringLiteral("ProjectCode"), QString::number(project));
    batch.set(production, QStringLiteral("fw_folder"), fwFolder);
    batch.set(visible, QStringLiteral("SocID"), QStringLiteral("show"));
    batch.set(visible, QStringLiteral("ProjectCode"), QStringLiteral("hide"));
    batch.set(visible, QStringLiteral("fw_folder"), QStringLiteral("show"));
    // The result is commit's result, and that is what the caller uses to decide on the failure
    // warning.
    return batch.commit();
}

void dlg_newcfg::on_dlg_newcfg_btnOK_clicked()
{
    const QString name = cfgname->text();
    const QString projectText = comboproject->currentText();
    const QString folder = combofwdir->currentText();
    const QString extension = QLatin1Char('.') + ConfigFileSuffix();

    // The validator only guards typing: the name must still be a plain file name here.
    static const QRegularExpression plainName(QStringLiteral("^[0-9a-zA-Z_\\-]{1,64}$"));
    // The name must match the pattern: 1 to 64 letters, digits, '_' or '-', with no dots or path
    // separators.
    if (name.isEmpty() || projectText.isEmpty() || folder.isEmpty() || !plainName.match(name).hasMatch()) {
        MsgBox::warning(this, QStringLiteral("Please set [Config Name], [Target Project] and [FW Package Folder]"));
        return;
    }
    const QString file = Getfullpath(QString(), name + extension);
    // Names differing only in case are one file for the station, as on the original platform.
    if (QFileInfo::exists(Platform::findFileCaseInsensitive(file))) {
        MsgBox::warning(this, QStringLiteral("Config name already existed"));
        return;
    }
    // The folder is resolved the same way as the file, with Getfullpath. The "." entry resolves to
    // the base folder itself.
    if (!QFileInfo(Getfullpath(folder, QString())).isDir()) {
        MsgBox::warning(this, QStringLiteral("FW Package Folder not exist"));
        return;
    }
    const int project = comboproject->currentData().toInt();
    if (!WriteNewConfig(file, project, folder)) {
        MsgBox::warning(this, QStringLiteral("New Config fail:\n%1").arg(QDir::toNativeSeparators(file)));
        return;
    }
    // The dialog is accepted only after the file has been written.
    OutputLog(QStringLiteral("[dlg_newcfg] %1 created").arg(name + extension));
    accept();
}
