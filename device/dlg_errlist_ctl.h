// The Error List dialog: every status code with its text from ErrCodeList.ini.
#pragma once

#include <QDialog>

class dlg_errlist : public QDialog {
    Q_OBJECT
public:
    explicit dlg_errlist(QWidget* parent = nullptr);
};
