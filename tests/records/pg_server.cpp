/*
 * Runs a throw-away PostgreSQL server for the tests. It finds the newest installed server
 * programs, makes a temporary folder owned by the postgres user, runs initdb in it, then starts
 * and stops pg_ctl on a free port of 127.0.0.1. Every server program goes through runAsPostgres,
 * which bounds its time and leaves its failure text in error for lastError(). shared() builds one
 * server per process on first use, create() builds private ones, and newDatabase() adds numbered
 * databases to a server. init() must come before start(), and start() before newDatabase().
 */
#include "pg_server.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>

namespace {

// Version folders sort numerically, highest first, so "9", "15", "16" are tried as 16, 15, 9. The
// first whose initdb and pg_ctl are both executable wins; an empty string means none qualified.
QString findBinDir()
{
    const QDir base(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = base.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(), [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions) {
        const QString bin = base.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() && QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
            return bin;
    }
    return QString();
}

// Listening on port 0 makes the system pick a free port; the probe then closes so the server can
// take that port.
int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

}  // namespace

// An empty answer means both the server programs and runuser are present; otherwise it is the
// reason the PostgreSQL tests cannot run.
QString PgServer::whyAbsent()
{
    if (findBinDir().isEmpty())
        return QStringLiteral("PostgreSQL server programs not found under /usr/lib/postgresql/*/bin "
                              "(scripts/setup.sh installs them)");
    if (!QFileInfo(QStringLiteral("/usr/sbin/runuser")).isExecutable())
        return QStringLiteral("runuser not found");
    return QString();
}

// A function-local static holds the shared server, so shutdown() can reset it; that destroys the
// server, whose destructor stops it if it runs.
std::unique_ptr<PgServer>& PgServer::sharedSlot()
{
    static std::unique_ptr<PgServer> server;
    return server;
}

void PgServer::shutdown()
{
    sharedSlot().reset();
}

// The tried flag allows one attempt per process. When the programs are absent, later calls keep
// returning nullptr. A server whose init or start failed is still returned, after a warning, with
// running() false and the reason in lastError().
PgServer* PgServer::shared()
{
    std::unique_ptr<PgServer>& server = sharedSlot();
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!whyAbsent().isEmpty())
            return nullptr;
        server.reset(new PgServer);
        if (!server->init() || !server->start())
            qWarning("test PostgreSQL server: %s", qPrintable(server->lastError()));
    }
    return server.get();
}

// Unlike shared(), each call builds a new server; durable is set before start() because start()
// reads it to choose the options.
std::unique_ptr<PgServer> PgServer::create(bool durable)
{
    if (!whyAbsent().isEmpty())
        return nullptr;
    std::unique_ptr<PgServer> server(new PgServer);
    server->durable = durable;
    if (!server->init() || !server->start())
        qWarning("PostgreSQL server: %s", qPrintable(server->lastError()));
    return server;
}

// Only a running server is stopped; the temporary folder goes when the dir member is destroyed
// afterwards.
PgServer::~PgServer()
{
    if (isRunning)
        stop();
}

// Runs the command through runuser as postgres with stdin closed and stderr merged into the
// output. On timeout the process is killed, given up to 5 s to end, and false is returned with no
// output. A crash or a nonzero exit yields false with the trimmed output in error.
bool PgServer::runAsPostgres(const QStringList& command, int timeoutMs, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(dir->path());
    p.start(QStringLiteral("/usr/sbin/runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + command);
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        error = QStringLiteral("%1 did not finish in time").arg(command.first());
        return false;
    }
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = text;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error = QStringLiteral("%1 failed: %2").arg(command.first(), text.trimmed());
        return false;
    }
    return true;
}

// The chown lets the postgres user write into the folder; initdb then makes a UTF8 cluster with
// trust authentication and the superuser zentrova, within 60 s.
bool PgServer::init()
{
    binDir = findBinDir();
    dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zentrova-pg-XXXXXX"));
    if (!dir->isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    QProcess chown;
    chown.start(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), dir->path()});
    if (!chown.waitForFinished(10000) || chown.exitCode() != 0) {
        error = QStringLiteral("cannot give %1 to the postgres user").arg(dir->path());
        return false;
    }
    return runAsPostgres({binDir + QStringLiteral("/initdb"), QStringLiteral("-D"), dir->filePath(QStringLiteral("data")),
                          QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("zentrova"),
                          QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8")},
                         60000);
}

bool PgServer::start()
{
    // The port is picked only once, so a restart after stop() comes back on the same port and
    // settings handed out earlier still reach it.
    if (!serverPort)
        serverPort = freePort();
    // Durability of the server itself is not under test; the tests kill clients, not the server.
    QString options = QStringLiteral("-p %1 -c listen_addresses=127.0.0.1 -k %2 -c max_connections=60")
                          .arg(serverPort)
                          .arg(dir->path());
    if (!durable)
        options += QStringLiteral(" -c fsync=off -c synchronous_commit=off -c full_page_writes=off");
    // pg_ctl waits up to 30 s for the server to accept connections; the 40 s bound on runuser
    // covers that wait. isRunning takes the result.
    isRunning = runAsPostgres({binDir + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dir->filePath(QStringLiteral("data")),
                               QStringLiteral("-l"), dir->filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                               QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("start")},
                              40000);
    return isRunning;
}

bool PgServer::stop()
{
    // isRunning is cleared only when the stop succeeded, so the destructor tries again on a server
    // that would not stop.
    const bool ok = runAsPostgres({binDir + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), dir->filePath(QStringLiteral("data")),
                                   QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"),
                                   QStringLiteral("30"), QStringLiteral("stop")},
                                  40000);
    if (ok)
        isRunning = false;
    return ok;
}

// Names run records_1, records_2 and so on from the counter. A failure is only kept in error: the
// settings are returned all the same.
RecordsSettings PgServer::newDatabase(const QString& station, const QString& journalFile)
{
    const QString name = QStringLiteral("records_%1").arg(++databases);
    {
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pg_admin"));
        admin.setHostName(QStringLiteral("127.0.0.1"));
        admin.setPort(serverPort);
        admin.setUserName(QStringLiteral("zentrova"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (admin.open()) {
            QSqlQuery q(admin);
            // A name the test made, not outside input: CREATE DATABASE takes no bound parameter.
            if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(name)))
                error = q.lastError().text();
            admin.close();
        } else {
            error = admin.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pg_admin"));
    RecordsSettings s;
    s.station = station;
    s.journalFile = journalFile;
    s.pgHost = QStringLiteral("127.0.0.1");
    s.pgPort = serverPort;
    s.pgDatabase = name;
    s.pgUser = QStringLiteral("zentrova");
    return s;
}
