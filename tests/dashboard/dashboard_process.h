// zentrova-dashboard from the station folder as a user starts it: a child process on a free port,
// the port read from its first line, stopped (and waited for) when the object goes.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

class DashboardProcess {
public:
    // Starts the program with args and "--port 0"; false when it does not say where it listens
    // within 20 s (its output is in output()).
    bool start(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ZENTROVA_DASHBOARD), args + QStringList{QStringLiteral("--port"), QStringLiteral("0")});
        if (!program.waitForStarted(10000))
            return false;
        static const QRegularExpression listening(QStringLiteral("^zentrova-dashboard: http://127\\.0\\.0\\.1:(\\d+)/ reading (.*)$"),
                                                  QRegularExpression::MultilineOption);
        for (int i = 0; i < 100; ++i) {
            program.waitForReadyRead(200);
            banner += program.readAllStandardOutput();
            const QRegularExpressionMatch m = listening.match(QString::fromLocal8Bit(banner));
            if (m.hasMatch()) {
                port = m.captured(1).toInt();
                reading = m.captured(2).trimmed();
                return true;
            }
            if (program.state() == QProcess::NotRunning)
                break;
        }
        return false;
    }
    ~DashboardProcess()
    {
        if (program.state() == QProcess::NotRunning)
            return;
        program.terminate();
        if (!program.waitForFinished(10000)) {
            program.kill();
            program.waitForFinished(5000);
        }
    }
    std::string output() { return (banner + program.readAllStandardOutput() + program.readAllStandardError()).toStdString(); }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/"; }

    QProcess program;
    QByteArray banner;
    int port = 0;
    QString reading;  // the database, as the program names it
};
