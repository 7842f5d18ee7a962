// The Port ID Mapping dialog.
#pragma once

#include <QDialog>

class dlg_portmap : public QDialog {
    Q_OBJECT
public:
    explicit dlg_portmap(QWidget* parent = nullptr);
};
