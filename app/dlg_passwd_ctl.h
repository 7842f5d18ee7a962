// The login dialog and the station's password settings.
#pragma once

#include <QDialog>
#include <QStringList>

class dlg_passwd : public QDialog {
    Q_OBJECT
public:
    explicit dlg_passwd(QWidget* parent = nullptr);
};

// "--set-password <engineer|administrator>" on the command line: asks for the password on the
// terminal and stores its salted hash in the registry store. Returns the process exit code.
int Passwd_SetCommand(const QStringList& arguments);
