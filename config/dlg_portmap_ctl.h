// The Port ID Mapping dialog: ties the eight disk positions of the window to fixed port IDs.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QPushButton;
class QTableWidget;

class dlg_portmap : public QDialog {
    Q_OBJECT
public:
    explicit dlg_portmap(QWidget* parent = nullptr);

    // Fills the eight port lists: "" (automatic), every stored ID and every ID a scan of all disks
    // sees, without duplicates. preselect selects each row's stored ID; clear empties the lists first.
    void refresh_ComboDisk(bool preselect, bool clear);

    // The list text stored for a user mapping ("1,11,0,0,0,0,0,0,"), or "" when a non-zero ID repeats.
    static QString BuildPortList(const QList<int>& ids);

private slots:
    void on_dlg_portmap_ckfixport_clicked(bool checked);
    void on_dlg_portmap_btnScan_clicked();
    void on_dlg_portmap_btnOK_clicked();

private:
    void resetToAuto();
    QCheckBox* ckfixport = nullptr;
    QTableWidget* table = nullptr;
    QPushButton* btnScan = nullptr;
    QPushButton* btnOK = nullptr;
};
