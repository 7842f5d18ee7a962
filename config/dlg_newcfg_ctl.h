// The New Config dialog: creates a configuration file for a project and a firmware package folder,
// filled with that project's defaults.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;

class dlg_newcfg : public QDialog {
    Q_OBJECT
public:
    explicit dlg_newcfg(QWidget* parent = nullptr);

    // Writes a new configuration file: every item's default and default visibility, then the
    // project's SoC ID and code and the firmware folder. False when the file cannot be written.
    static bool WriteNewConfig(const QString& file, int project, const QString& fwFolder);

private slots:
    void on_dlg_newcfg_btnOK_clicked();

private:
    QLineEdit* cfgname = nullptr;
    QComboBox* comboproject = nullptr;
    QComboBox* combofwdir = nullptr;
    QPushButton* btnOK = nullptr;
};
