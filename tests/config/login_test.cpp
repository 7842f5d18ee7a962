// User levels: the password store, the set-password command, the login dialog, and what a level
// opens, tried the way a new user would.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>

#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "app/dlg_main_ctl.h"
#include "app/dlg_passwd_ctl.h"
#include "config/config_layout.h"
#include "config/middle_uiobj.h"
#include "config/tab_config.h"
#include "config_helpers.h"
#include "device/middle_struct.h"
#include "util/program_info.h"
#include "util/tool.h"

namespace {

using Login = ConfigGuiTest;

// Logs in (or out) through the window's button: the dialog gets text (if any) and its button.
void PressLogin(MainWindow* w, const QString& text, bool keep = false)
{
    OnNextModal([text, keep](QDialog* d) {
        EXPECT_EQ(d->objectName(), "dlg_passwd");
        if (auto* edit = d->findChild<QLineEdit*>("dlg_passwd_password"); edit && !edit->isHidden())
            edit->setText(text);
        d->findChild<QCheckBox*>("dlg_passwd_chkboxkeeplogin")->setChecked(keep);
        d->findChild<QPushButton*>("dlg_passwd_btnOK")->click();
        if (d->isVisible())
            d->reject();  // a refused password: leave like a user closing the box
    });
    QTest::mouseClick(w->widget<QPushButton>("btnadmin"), Qt::LeftButton);
}

int SetCommand(const QStringList& args, const QStringList& inputs, QString* output)
{
    QStringList queue = inputs;
    QString out;
    QTextStream stream(&out);
    const int code = Passwd_SetCommand(
        args,
        [&queue](const QString&, QString* secret) {
            if (queue.isEmpty())
                return false;
            *secret = queue.takeFirst();
            return true;
        },
        stream);
    if (output)
        *output = out;
    return code;
}

}  // namespace

TEST_F(Login, PasswordStoreKeepsOnlySaltedHashes)
{
    EXPECT_FALSE(Passwd::Matches(Passwd::Role::Engineer, "1234"));  // nothing set: nobody logs in
    EXPECT_FALSE(Passwd::Set(Passwd::Role::Engineer, "12345"));
    EXPECT_FALSE(Passwd::Set(Passwd::Role::Administrator, "Abcde"));
    ASSERT_TRUE(Passwd::Set(Passwd::Role::Engineer, "1234"));
    ASSERT_TRUE(Passwd::Set(Passwd::Role::Administrator, "qwert"));
    const QString stored = station.registryText("pwd_engineer");
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$1000$")) << stored.toStdString();
    EXPECT_FALSE(stored.contains("1234"));
    QFile store(station.registryFile());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray raw = store.readAll();
    EXPECT_FALSE(raw.contains("qwert"));
    EXPECT_TRUE(Passwd::Matches(Passwd::Role::Engineer, "1234"));
    EXPECT_FALSE(Passwd::Matches(Passwd::Role::Engineer, "1234 "));
    EXPECT_FALSE(Passwd::Matches(Passwd::Role::Engineer, "qwert"));
    EXPECT_TRUE(Passwd::Matches(Passwd::Role::Administrator, "qwert"));
    // The same password twice gives two different texts (fresh salt).
    EXPECT_NE(Passwd::Hash("1234"), Passwd::Hash("1234"));
    EXPECT_FALSE(Passwd::Verify("1234", "pbkdf2-sha256$x$y$z"));
    EXPECT_FALSE(Passwd::Verify("1234", "1234"));
}

TEST_F(Login, SetPasswordCommand)
{
    QString out;
    EXPECT_EQ(SetCommand({"--set-password", "engineer"}, {"4711", "4711"}, &out), 0);
    EXPECT_TRUE(out.contains("Engineer password set")) << out.toStdString();
    EXPECT_FALSE(out.contains("4711"));
    EXPECT_TRUE(Passwd::Matches(Passwd::Role::Engineer, "4711"));

    EXPECT_EQ(SetCommand({"administrator"}, {"abcde", "abcdf"}, &out), 1);
    EXPECT_TRUE(out.contains("differ"));
    EXPECT_EQ(SetCommand({"administrator"}, {"ABCDE", "ABCDE"}, &out), 1);
    EXPECT_TRUE(out.contains("five lower-case letters"));
    EXPECT_FALSE(Passwd::IsSet(Passwd::Role::Administrator));
    EXPECT_EQ(SetCommand({"--set-password", "root"}, {}, &out), 2);
    EXPECT_EQ(SetCommand({"engineer"}, {}, &out), 1);
    // A failed attempt leaves the earlier password in place.
    EXPECT_EQ(SetCommand({"engineer"}, {"12", "12"}, &out), 1);
    EXPECT_TRUE(Passwd::Matches(Passwd::Role::Engineer, "4711"));
}

namespace {

// Runs the station's "zentrova --set-password engineer" on a pseudo-terminal (a fresh process: a
// fork of this multi-threaded test could hang on a lock held by another thread); feed(master)
// talks to it. Returns the wait status; *echoAtPrompt tells whether the terminal echoed while it
// asked, *echoAfter whether it echoes once the command has ended.
int RunOnTerminal(const std::function<void(int)>& feed, bool* echoAtPrompt, bool* echoAfter)
{
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execl(ZENTROVA_EXE, ZENTROVA_EXE, "--set-password", "engineer", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Wait for the prompt: it ends with ": ".
    QByteArray seen;
    while (!seen.endsWith(": ")) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            break;
        char buf[256];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        seen.append(buf, int(n));
    }
    termios t{};
    tcgetattr(master, &t);
    *echoAtPrompt = (t.c_lflag & ECHO) != 0;
    feed(master);
    int status = 0;
    waitpid(pid, &status, 0);
    tcgetattr(master, &t);
    *echoAfter = (t.c_lflag & ECHO) != 0;
    close(master);
    return status;
}

}  // namespace

TEST_F(Login, SetPasswordOnATerminalHidesTheEntryAndGivesTheEchoBack)
{
    bool echoAtPrompt = true, echoAfter = false;
    // An interrupt at the prompt ends the command, stores nothing and leaves an echoing terminal.
    int status = RunOnTerminal([](int m) { write(m, "\x03", 1); }, &echoAtPrompt, &echoAfter);
    EXPECT_FALSE(echoAtPrompt);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_TRUE(echoAfter);
    EXPECT_FALSE(Passwd::IsSet(Passwd::Role::Engineer));

    status = RunOnTerminal(
        [](int m) {
            write(m, "4711\n", 5);
            usleep(200000);
            write(m, "4711\n", 5);
        },
        &echoAtPrompt, &echoAfter);
    EXPECT_FALSE(echoAtPrompt);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(echoAfter);
    EXPECT_TRUE(Passwd::Matches(Passwd::Role::Engineer, "4711"));
}

TEST_F(Login, DialogByLevel)
{
    ProgramInfo.iUserLevel = USER::Operator;
    {
        dlg_passwd d;
        EXPECT_EQ(d.windowTitle(), "Zentrova");
        EXPECT_EQ(d.size(), QSize(284, 110));
        EXPECT_EQ(d.findChild<QPushButton*>("dlg_passwd_btnOK")->text(), "Login");
        EXPECT_EQ(d.findChild<QLineEdit*>("dlg_passwd_password")->placeholderText(), "Password");
        EXPECT_EQ(d.findChild<QLineEdit*>("dlg_passwd_password")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(d.findChild<QLineEdit*>("dlg_passwd_password")->maxLength(), 10);
        EXPECT_TRUE(d.findChild<QLabel*>("dlg_passwd_labeluser")->isHidden());
        EXPECT_EQ(d.findChild<QCheckBox*>("dlg_passwd_chkboxkeeplogin")->text(), "Keep login authority");
        // A wrong password: the warning, no change, nothing written, the dialog stays with its text.
        d.findChild<QLineEdit*>("dlg_passwd_password")->setText("0000");
        d.findChild<QPushButton*>("dlg_passwd_btnOK")->click();
        EXPECT_EQ(BoxTexts(station), QStringList({"Password incorrect,\nplease try again."}));
        EXPECT_EQ(ProgramInfo.iUserLevel, USER::Operator);
        EXPECT_EQ(station.registryInt("iUserLevel", -5), -5);
        EXPECT_EQ(d.findChild<QLineEdit*>("dlg_passwd_password")->text(), "0000");
        EXPECT_NE(d.result(), QDialog::Accepted);
    }
    ProgramInfo.iUserLevel = USER::Administrator;
    dlg_passwd d;
    EXPECT_EQ(d.findChild<QPushButton*>("dlg_passwd_btnOK")->text(), "Logout");
    EXPECT_EQ(d.findChild<QLabel*>("dlg_passwd_labeluser")->text(), "Administrator");
    EXPECT_TRUE(d.findChild<QLineEdit*>("dlg_passwd_password")->isHidden());
    EXPECT_TRUE(d.findChild<QCheckBox*>("dlg_passwd_chkboxkeeplogin")->isHidden());
    d.findChild<QPushButton*>("dlg_passwd_btnOK")->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(ProgramInfo.iUserLevel, USER::Operator);
    EXPECT_EQ(station.registryInt("iUserLevel"), USER::Operator);
}

TEST_F(Login, EngineerEditsSavesAndFindsTheChangeAfterARestart)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"programmer_file", "-"}});
    station.addFile("FW/p_prog.fw", "x");
    QString out;
    ASSERT_EQ(SetCommand({"--set-password", "engineer"}, {"2468", "2468"}, &out), 0);

    MainWindow* w = station.makeWindow();
    auto* tabs = w->widget<QTabWidget>("tabWidget");
    ASSERT_LT(tabs->indexOf(w->widget<QWidget>("tab_config")), 0);
    PressLogin(w, "2468");
    EXPECT_EQ(ProgramInfo.iUserLevel, USER::Engineer);
    EXPECT_EQ(tabs->indexOf(w->widget<QWidget>("tab_config")), 1);
    EXPECT_EQ(tabs->currentWidget(), w->widget<QWidget>("tab_mp"));
    EXPECT_EQ(w->widget<QPushButton>("btnadmin")->text(), "Engineer");

    tabs->setCurrentIndex(1);
    qobject_cast<QFWLIST*>(EditorOf(w, "Programmer File"))->setCurrentIndex(1);
    auto* tlc = qobject_cast<QCOMBOBOX*>(EditorOf(w, "TLC Loop"));
    ASSERT_NE(tlc, nullptr);
    tlc->setCurrentIndex(tlc->findText("6"));
    station.clearBoxes();
    QTest::mouseClick(w->widget<QPushButton>("cfg_btnsave"), Qt::LeftButton);
    EXPECT_EQ(BoxTexts(station), QStringList({"Save Config finish"}));
    station.closeWindow();

    // Restart: the login was not kept, so an Operator starts; the record holds the change.
    w = station.makeWindow();
    EXPECT_EQ(ProgramInfo.iUserLevel, USER::Operator);
    EXPECT_EQ(w->ProductConfig.rdt_tcl_loop, 6);
    EXPECT_EQ(ConfigText(w->ProductConfig.programmer_file), "p_prog.fw");
    PressLogin(w, "2468", true);
    EXPECT_EQ(qobject_cast<QCOMBOBOX*>(EditorOf(w, "TLC Loop"))->currentText(), "6");
    EXPECT_EQ(station.registryInt("iUserLevel"), USER::Engineer);
    station.closeWindow();
    // Kept login: Engineer without a password; pressing the button offers the logout.
    w = station.makeWindow();
    EXPECT_EQ(ProgramInfo.iUserLevel, USER::Engineer);
    PressLogin(w, QString());
    EXPECT_EQ(ProgramInfo.iUserLevel, USER::Operator);
    EXPECT_EQ(station.registryInt("iUserLevel"), USER::Operator);
    EXPECT_LT(w->widget<QTabWidget>("tabWidget")->indexOf(w->widget<QWidget>("tab_config")), 0);
}

TEST_F(Login, AdministratorHidesAnItemFromEngineers)
{
    station.addFile("FW/p_prog.fw", "x");
    WriteConfig(station, "Line1.ini", PROJECT::Corvin, {{"programmer_file", "p_prog.fw"}});
    ASSERT_TRUE(Passwd::Set(Passwd::Role::Engineer, "1357"));
    ASSERT_TRUE(Passwd::Set(Passwd::Role::Administrator, "admin"));
    MainWindow* w = station.makeWindow();
    PressLogin(w, "admin");
    ASSERT_EQ(ProgramInfo.iUserLevel, USER::Administrator);
    EXPECT_EQ(w->widget<QPushButton>("btnadmin")->text(), "Administrator");
    auto* view = qobject_cast<QCheckBox*>(ViewBoxOf(w, "Model Name"));
    ASSERT_NE(view, nullptr);
    view->setChecked(false);
    EXPECT_TRUE(ProgramInfo.cfg_changed);
    station.clearBoxes();
    station.scriptAnswers({QMessageBox::Ok});
    QTest::mouseClick(w->widget<QPushButton>("cfg_btnsave"), Qt::LeftButton);
    EXPECT_EQ(BoxTexts(station), QStringList({"Save Config finish"}));
    EXPECT_EQ(ReadKey(station.path("Line1.ini"), "Visible", "model_name"), "hide");
    EXPECT_GE(RowOf(w, "Model Name"), 0);  // an Administrator still sees it
    EXPECT_FALSE(qobject_cast<QCheckBox*>(ViewBoxOf(w, "Model Name"))->isChecked());

    PressLogin(w, QString());  // logout
    PressLogin(w, "1357");
    ASSERT_EQ(ProgramInfo.iUserLevel, USER::Engineer);
    EXPECT_EQ(RowOf(w, "Model Name"), -1);
    EXPECT_GE(RowOf(w, "FW Version"), 0);
    EXPECT_EQ(ConfigText(w->ProductConfig.model_name), "ARVENTIX");
}

TEST_F(Login, EscapeChangesNothing)
{
    WriteConfig(station, "Line1.ini", PROJECT::Corvin);
    ASSERT_TRUE(Passwd::Set(Passwd::Role::Engineer, "1357"));
    MainWindow* w = station.makeWindow();
    const int loads = TAB_Config::LoadCount();
    OnNextModal([](QDialog* d) {
        d->findChild<QLineEdit*>("dlg_passwd_password")->setText("1357");
        QTest::keyClick(d, Qt::Key_Escape);
    });
    QTest::mouseClick(w->widget<QPushButton>("btnadmin"), Qt::LeftButton);
    EXPECT_EQ(ProgramInfo.iUserLevel, USER::Operator);
    EXPECT_EQ(TAB_Config::LoadCount(), loads);
}
