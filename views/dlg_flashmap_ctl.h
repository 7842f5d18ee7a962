// The Flash Mapping Table dialog.
#pragma once

#include <QDialog>

class dlg_flashmap : public QDialog {
    Q_OBJECT
public:
    explicit dlg_flashmap(QWidget* parent = nullptr);
};
