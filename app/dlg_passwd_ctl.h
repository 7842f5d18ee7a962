// The login dialog and the station's password settings.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextStream;

class dlg_passwd : public QDialog {
    Q_OBJECT
public:
    explicit dlg_passwd(QWidget* parent = nullptr);

private slots:
    void on_dlg_passwd_btnOK_clicked();

private:
    QLabel* logo = nullptr;
    QLineEdit* password = nullptr;
    QLabel* labeluser = nullptr;
    QPushButton* btnOK = nullptr;
    QCheckBox* chkboxkeeplogin = nullptr;
};

// The Engineer and Administrator passwords. They are kept only as salted PBKDF2-SHA256 hashes in
// the registry store ("pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>"), never in the
// program text and never logged. With none set nobody logs in above Operator.
namespace Passwd {

enum class Role { Engineer, Administrator };

// Engineer: four decimal digits. Administrator: five lower-case letters.
bool IsValidFormat(Role role, const QString& password);
// A new salted hash of password.
QString Hash(const QString& password);
// True when password hashes to stored (compared in constant time); false for a malformed stored text.
bool Verify(const QString& password, const QString& stored);
// Stores the hash of password for role; false when the format is wrong or the store kept nothing.
bool Set(Role role, const QString& password);
bool IsSet(Role role);
// True when typed equals role's password, character for character.
bool Matches(Role role, const QString& typed);
// Registry value names under SOFTWARE\Zentrova.
QString ValueName(Role role);

// Iterations of new hashes. Tests lower it for speed; production keeps the default.
constexpr int DefaultIterations = 200000;
void SetIterationsForTesting(int iterations);

}  // namespace Passwd

// "--set-password <engineer|administrator>" on the command line: asks for the password twice on
// the terminal without echo and stores its salted hash in the registry store. Returns the process
// exit code. arguments may hold the switch itself or only what follows it.
int Passwd_SetCommand(const QStringList& arguments);
// The same with the secret reader and the output given (tests).
using SecretReader = std::function<bool(const QString& prompt, QString* secret)>;
int Passwd_SetCommand(const QStringList& arguments, const SecretReader& readSecret, QTextStream& out);
