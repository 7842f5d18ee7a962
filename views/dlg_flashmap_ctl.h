// The Flash Mapping Table dialog: names for every physical channel / chip-enable position of the
// loaded project, kept in the firmware package's flashmap.ini.
#pragma once

#include <QDialog>
#include <QString>

class QTableWidget;

class dlg_flashmap : public QDialog {
    Q_OBJECT
public:
    explicit dlg_flashmap(QWidget* parent = nullptr);

    // Rows of the table for a project: 8 x 4 positions for Corvin, 4 x 4 otherwise.
    static int ChannelCount(int projectCode);
    static constexpr int ChipEnableCount = 4;

private slots:
    void on_dlg_flashmap_btnOK_clicked();

private:
    void fillTable();

    QTableWidget* table = nullptr;
    QString iniFile;
    bool editable = false;
};
