// A throw-away PostgreSQL server for the tests: initdb in a temporary folder, listening on
// 127.0.0.1 on a free port, run as the postgres system user (the server refuses root).
#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "records/records_settings.h"

class PgServer {
public:
    // The shared server of the test run; nullptr when PostgreSQL's programs are not installed
    // (whyAbsent() says so) or the server could not be started (a test failure).
    static PgServer* shared();
    static QString whyAbsent();
    // Stops the shared server (end of the test run).
    static void shutdown();

    // A private server (the benchmark); durable keeps fsync and synchronous commits on.
    static std::unique_ptr<PgServer> create(bool durable);

    ~PgServer();
    bool start();   // bounded wait
    bool stop();    // bounded wait, fast shutdown
    bool running() const { return isRunning; }
    int port() const { return serverPort; }
    QString dataFolder() const { return dir ? dir->filePath(QStringLiteral("data")) : QString(); }
    QString lastError() const { return error; }

    // A fresh database for one test, and the settings that reach it.
    RecordsSettings newDatabase(const QString& station, const QString& journalFile);

private:
    PgServer() = default;
    static std::unique_ptr<PgServer>& sharedSlot();
    bool init();
    bool runAsPostgres(const QStringList& command, int timeoutMs, QString* output = nullptr);

    QString binDir;
    std::unique_ptr<QTemporaryDir> dir;
    int serverPort = 0;
    bool isRunning = false;
    int databases = 0;
    bool durable = false;
    QString error;
};
