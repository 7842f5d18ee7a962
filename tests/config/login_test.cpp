// User levels: the password store, the set-password command, the login dialog, and what a level
// opens, tried the way a new user would.
#include <QCheckBox>
#include <QDeadlineTimer>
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

// What "zentrova --set-password engineer" did on a pseudo-terminal.
struct TerminalRun {
    int status = -1;           // wait status
    bool timedOut = false;     // killed after the bound
    QVector<bool> echoAtPrompt;  // per prompt answered: did the terminal echo while it asked
    bool echoAfter = false;    // does it echo once the command has ended
    QByteArray output;         // everything the terminal showed
};

// Reads what the command shows until it ends with `end` (a prompt) or the deadline passes.
bool ReadUntilEnd(int master, const QByteArray& end, const QDeadlineTimer& deadline, TerminalRun* run,
                  int* from)
{
    while (!run->output.mid(*from).endsWith(end)) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            return false;
        char buf[256];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0)
            return false;
        run->output.append(buf, int(n));
    }
    *from = run->output.size();
    return true;
}

// Runs the station's command itself (a fresh process: a fork of this multi-threaded test could hang
// on a lock held by another thread). Each chunk of `typing` is written once the next prompt is
// shown; the chunks list may be shorter than the prompts (typed ahead in one chunk). Every wait is
// bounded: a command still running after thirty seconds is killed and reported as timed out.
TerminalRun RunOnTerminal(const QList<QByteArray>& typing)
{
    TerminalRun run;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        execl(ZENTROVA_EXE, ZENTROVA_EXE, "--set-password", "engineer", static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid < 0) {
        run.timedOut = true;
        return run;
    }
    const QDeadlineTimer deadline(30000);
    int from = 0;
    for (const QByteArray& chunk : typing) {
        if (!ReadUntilEnd(master, ": ", deadline, &run, &from))
            break;
        termios t{};
        tcgetattr(master, &t);
        run.echoAtPrompt.append((t.c_lflag & ECHO) != 0);
        if (write(master, chunk.constData(), size_t(chunk.size())) != chunk.size())
            break;
    }
    // Keep reading (so the command never blocks on a full terminal) until it ends or time is up.
    pid_t done = 0;
    while ((done = waitpid(pid, &run.status, WNOHANG)) == 0 && !deadline.hasExpired()) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char buf[256];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n > 0)
                run.output.append(buf, int(n));
        }
    }
    if (done == 0) {
        run.timedOut = true;
        kill(pid, SIGKILL);
        waitpid(pid, &run.status, 0);  // prompt after SIGKILL
    }
    // What the command wrote just before it ended may still be unread.
    for (;;) {
        pollfd p{master, POLLIN, 0};
        char buf[256];
        ssize_t n = 0;
        if (poll(&p, 1, 100) <= 0 || (n = read(master, buf, sizeof buf)) <= 0)
            break;
        run.output.append(buf, int(n));
    }
    termios t{};
    tcgetattr(master, &t);
    run.echoAfter = (t.c_lflag & ECHO) != 0;
    close(master);
    return run;
}

}  // namespace

TEST_F(Login, SetPasswordOnATerminalHidesTheEntryAndGivesTheEchoBack)
{
    // An interrupt at the prompt ends the command, stores nothing and leaves an echoing terminal.
    TerminalRun run = RunOnTerminal({"\x03"});
    ASSERT_FALSE(run.timedOut) << run.output.toStdString();
    EXPECT_EQ(run.echoAtPrompt, QVector<bool>({false}));
    EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT) << run.status;
    EXPECT_TRUE(run.echoAfter);
    EXPECT_FALSE(Passwd::IsSet(Passwd::Role::Engineer));

    // One answer per prompt, and both answers typed ahead at the first prompt: nothing typed is lost
    // or echoed, and the terminal echoes again afterwards.
    const QList<QList<QByteArray>> typings = {{"4711\n", "4711\n"}, {"2580\n2580\n"}};
    for (const QList<QByteArray>& typing : typings) {
        const QByteArray password = typing.front().left(4);
        run = RunOnTerminal(typing);
        ASSERT_FALSE(run.timedOut) << run.output.toStdString();
        EXPECT_EQ(run.echoAtPrompt, QVector<bool>(typing.size(), false));
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
        EXPECT_TRUE(run.output.contains("Repeat the Engineer password: ")) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains("Engineer password set")) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains(password)) << run.output.toStdString();
        EXPECT_TRUE(run.echoAfter);
        EXPECT_TRUE(Passwd::Matches(Passwd::Role::Engineer, QString::fromLatin1(password)));
    }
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
