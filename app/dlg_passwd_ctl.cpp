/*
 * Stores and checks the Engineer and Administrator passwords as salted PBKDF2-SHA256 hashes in the
 * registry store, and uses them in the login dialog and the set-password command. Hash writes one
 * text in the form "scheme$iterations$salt$key", and Verify splits that text apart again. Set and
 * Matches pair this with registry reads and writes under RegKey. The dialog either logs in by
 * trying the Engineer hash and then the Administrator hash, or logs out when the level is already
 * raised. Passwd_SetCommand prompts twice, checks the entries and calls Set.
 */
#include "app/dlg_passwd_ctl.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPasswordDigestor>
#include <QPixmap>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <cstdio>

#include "app/dlg_main_ui.h"
#include "config/dialog_style.h"
#include "device/middle_struct.h"
#include "util/msgbox.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"

// ---- password store ----

namespace Passwd {
namespace {

// Only SetIterationsForTesting changes this count, and only new hashes use it; Verify takes the
// count written into each stored text.
int g_iterations = DefaultIterations;
constexpr int SaltBytes = 16;
constexpr int KeyBytes = 32;
const char* const Scheme = "pbkdf2-sha256";

QByteArray Derive(const QString& password, const QByteArray& salt, int iterations)
{
    // The password is hashed as its UTF-8 bytes, giving a 32-byte key.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              KeyBytes);
}

bool ConstantTimeEqual(const QByteArray& a, const QByteArray& b)
{
    // The loop ORs every byte difference into one value, so it does the same work wherever the
    // first mismatch is.
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

QString ValueName(Role role)
{
    // Any role other than Engineer maps to the administrator value name.
    return role == Role::Engineer ? QStringLiteral("pwd_engineer") : QStringLiteral("pwd_administrator");
}

bool IsValidFormat(Role role, const QString& password)
{
    static const QRegularExpression engineer(QStringLiteral("^[0-9]{4}$"));
    static const QRegularExpression administrator(QStringLiteral("^[a-z]{5}$"));
    return (role == Role::Engineer ? engineer : administrator).match(password).hasMatch();
}

QString Hash(const QString& password)
{
    QByteArray salt(SaltBytes, '\0');
    for (int i = 0; i < SaltBytes; ++i)
        salt[i] = char(QRandomGenerator::system()->bounded(256));
    const QByteArray key = Derive(password, salt, g_iterations);
    // At the default count the result is "pbkdf2-sha256$200000$" followed by 24 base64 characters
    // of salt, "$" and 44 base64 characters of key. Base64 never produces '$', so Verify's split
    // is unambiguous.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(Scheme))
        .arg(g_iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool Verify(const QString& password, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Exactly four '$'-separated fields are required; any other scheme name is rejected.
    if (parts.size() != 4 || parts[0] != QLatin1String(Scheme))
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A count that is not a number, or is below 1, makes the stored text malformed.
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // A stored key that does not decode to exactly 32 bytes can never match, so it is rejected
    // before any hashing.
    if (salt.isEmpty() || expected.size() != KeyBytes)
        return false;
    return ConstantTimeEqual(Derive(password, salt, iterations), expected);
}

bool Set(Role role, const QString& password)
{
    if (!IsValidFormat(role, password))
        return false;
    const QString hash = Hash(password);
    Reg_SetItem(QLatin1String(RegKey), ValueName(role), hash);
    // Registry writes fail silently: read back to know whether the store kept it.
    return Reg_ReadItem(QLatin1String(RegKey), ValueName(role), QString()) == hash;
}

bool IsSet(Role role)
{
    return !Reg_ReadItem(QLatin1String(RegKey), ValueName(role), QString()).isEmpty();
}

bool Matches(Role role, const QString& typed)
{
    const QString stored = Reg_ReadItem(QLatin1String(RegKey), ValueName(role), QString());
    // An unset password (empty stored text) matches nothing, and an empty entry is refused before
    // the costly derivation.
    if (stored.isEmpty() || typed.isEmpty())
        return false;
    return Verify(typed, stored);
}

void SetIterationsForTesting(int iterations)
{
    // Zero or a negative count restores the default.
    g_iterations = iterations > 0 ? iterations : DefaultIterations;
}

}  // namespace Passwd

// ---- the login dialog ----

namespace {

QString LevelName(int level)
{
    if (level == USER::Administrator)
        return QStringLiteral("Administrator");
    if (level == USER::Engineer)
        return QStringLiteral("Engineer");
    return QStringLiteral("Operator");
}

}  // namespace

dlg_passwd::dlg_passwd(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlg_passwd"));
    setWindowTitle(QStringLiteral("Zentrova"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The password field and the user label share the same spot at 110,10; the branch below shows
    // only one of them.
    setFixedSize(284, 110);
    LoadUI_ICON(this);
    setStyleSheet(DialogStyleSheet(true, QStringLiteral("QLineEdit { border: 1px solid rgb(204, 204, 204); }\n")));

    logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("dlg_passwd_logo"));
    logo->setGeometry(30, 10, 64, 64);
    logo->setPixmap(QPixmap(QStringLiteral(":/Resource/user_logo.png")));
    logo->setScaledContents(true);

    password = new QLineEdit(this);
    password->setObjectName(QStringLiteral("dlg_passwd_password"));
    password->setGeometry(110, 10, 141, 22);
    password->setEchoMode(QLineEdit::Password);
    password->setMaxLength(10);

    labeluser = new QLabel(this);
    labeluser->setObjectName(QStringLiteral("dlg_passwd_labeluser"));
    labeluser->setGeometry(110, 10, 140, 22);
    labeluser->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("dlg_passwd_btnOK"));
    btnOK->setGeometry(110, 40, 141, 28);
    btnOK->setAutoDefault(true);
    btnOK->setDefault(true);

    chkboxkeeplogin = new QCheckBox(QStringLiteral("Keep login authority"), this);
    chkboxkeeplogin->setObjectName(QStringLiteral("dlg_passwd_chkboxkeeplogin"));
    chkboxkeeplogin->setGeometry(40, 80, 211, 20);

    // With a raised level already in effect, the dialog turns into a logout form that shows the
    // level name.
    if (ProgramInfo.iUserLevel == USER::Engineer || ProgramInfo.iUserLevel == USER::Administrator) {
        labeluser->setText(LevelName(ProgramInfo.iUserLevel));
        labeluser->show();
        password->hide();
        chkboxkeeplogin->hide();
        btnOK->setText(QStringLiteral("Logout"));
    } else {
        password->clear();
        password->setPlaceholderText(QStringLiteral("Password"));
        labeluser->hide();
        password->show();
        chkboxkeeplogin->show();
        btnOK->setText(QStringLiteral("Login"));
        password->setFocus();
    }
    connect(btnOK, &QPushButton::clicked, this, &dlg_passwd::on_dlg_passwd_btnOK_clicked);
}

void dlg_passwd::on_dlg_passwd_btnOK_clicked()
{
    if (ProgramInfo.iUserLevel != USER::Engineer && ProgramInfo.iUserLevel != USER::Administrator) {
        const QString typed = password->text();
        // Engineer is tried first, so an entry that matches both stored hashes logs in as
        // Engineer.
        int level = 0;
        if (Passwd::Matches(Passwd::Role::Engineer, typed))
            level = USER::Engineer;
        else if (Passwd::Matches(Passwd::Role::Administrator, typed))
            level = USER::Administrator;
        if (level == 0) {
            MsgBox::warning(this, QStringLiteral("Password incorrect,\nplease try again."));
            return;
        }
        ProgramInfo.iUserLevel = level;
        // Without the check box the level is held in memory only; with it, the level is also
        // written to the registry store.
        if (chkboxkeeplogin->isChecked())
            Reg_SetItem(QLatin1String(RegKey), QStringLiteral("iUserLevel"), level);
        accept();
        return;
    }
    // On logout the stored level is reset to Operator whether or not login was kept.
    ProgramInfo.iUserLevel = USER::Operator;
    Reg_SetItem(QLatin1String(RegKey), QStringLiteral("iUserLevel"), int(USER::Operator));
    accept();
}

// ---- the set-password command ----

int Passwd_SetCommand(const QStringList& arguments, const SecretReader& readSecret, QTextStream& out)
{
    QString roleText;
    const int at = arguments.indexOf(QStringLiteral("--set-password"));
    // For example, ["--set-password", "Engineer"] gives "engineer". A switch with nothing after it
    // gives an empty text, which leads to the usage line and exit code 2.
    roleText = at >= 0 ? arguments.value(at + 1) : arguments.value(0);
    roleText = roleText.toLower();
    Passwd::Role role;
    QString rule;
    if (roleText == QLatin1String("engineer")) {
        role = Passwd::Role::Engineer;
        rule = QStringLiteral("four decimal digits");
    } else if (roleText == QLatin1String("administrator")) {
        role = Passwd::Role::Administrator;
        rule = QStringLiteral("five lower-case letters");
    } else {
        out << "Usage: zentrova --set-password engineer|administrator\n";
        out.flush();
        return 2;
    }
    const QString who = role == Passwd::Role::Engineer ? QStringLiteral("Engineer") : QStringLiteral("Administrator");
    QString first, second;
    // The repeat prompt appears only once the first read succeeds.
    if (!readSecret(QStringLiteral("New %1 password (%2): ").arg(who, rule), &first) ||
        !readSecret(QStringLiteral("Repeat the %1 password: ").arg(who), &second)) {
        out << "No password read; nothing changed.\n";
        out.flush();
        return 1;
    }
    if (first != second) {
        out << "The two entries differ; nothing changed.\n";
        out.flush();
        return 1;
    }
    // The format is checked only after both entries agree, so the rule is reported once.
    if (!Passwd::IsValidFormat(role, first)) {
        out << "An " << who << " password is " << rule << "; nothing changed.\n";
        out.flush();
        return 1;
    }
    // Set checks the format again and reads the value back, so false here means the store did not
    // keep the hash.
    if (!Passwd::Set(role, first)) {
        out << "The registry store " << Platform::registryFile() << " could not be written; nothing changed.\n";
        out.flush();
        return 1;
    }
    out << who << " password set in " << Platform::registryFile() << ".\n";
    out.flush();
    return 0;
}

int Passwd_SetCommand(const QStringList& arguments)
{
    // All messages go to standard error, with the terminal reader supplying the secrets.
    QTextStream out(stderr);
    return Passwd_SetCommand(arguments, Platform::readSecretLine, out);
}
