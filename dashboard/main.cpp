// zentrova-dashboard: the line dashboard. Serves one page and a read-only JSON API over the run
// records of this station's database (the same one zentrova-records reads) until it is stopped.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

#include "dashboard/dashboard_server.h"
#include "dashboard/line_database.h"
#include "records/records_settings.h"
#include "util/platform.h"
#include "util/tool_cmdline.h"

namespace {

// Returns the exit code so main can return the call directly; usage errors pass 2.
int fail(const QString& text, int code = 1)
{
    std::fprintf(stderr, "zentrova-dashboard: %s\n", text.toLocal8Bit().constData());
    return code;
}

bool isLoopback(const QString& address)
{
    // Only the text of the address is compared: any name other than these counts as reachable from
    // elsewhere and gets the warning below.
    return address == QLatin1String("localhost") || address.startsWith(QLatin1String("127."))
           || address == QLatin1String("::1");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zentrova-dashboard"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "The line dashboard: a web page and a read-only JSON API over the run records.\n"
        "It reads the registry store's PostgreSQL connection, or else the SQLite file in the log folders of\n"
        "the station folder's configurations, or the file given with --db."));
    p.addOptions({
        {QStringLiteral("port"), QStringLiteral("TCP port to listen on (0: any free port)."), QStringLiteral("port")},
        {QStringLiteral("address"), QStringLiteral("Address to listen on (default 127.0.0.1, this machine only)."),
         QStringLiteral("address"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("db"), QStringLiteral("SQLite records file to read."), QStringLiteral("file")},
        {QStringLiteral("station"),
         QStringLiteral("Station folder whose configurations name the log folders (default: the program's folder)."),
         QStringLiteral("folder")},
    });
    // A non-negative result is an exit code that ends the program here; a negative one means go
    // on.
    const int ended = ToolCommandLine::Parse(p, QCoreApplication::arguments(), 0);
    if (ended >= 0)
        return ended;
    bool portOk = false;
    const int port = p.value(QStringLiteral("port")).toInt(&portOk);
    // The port option has no default, so it must be given; 0 asks for any free port.
    if (!p.isSet(QStringLiteral("port")) || !portOk || port < 0 || port > 65535)
        return fail(QStringLiteral("give the port to listen on: --port 0 to 65535"), 2);
    const QString address = p.value(QStringLiteral("address")).trimmed();
    if (address.isEmpty())
        return fail(QStringLiteral("--address is empty"), 2);

    // The station folder's Resource folder gives the error codes' texts.
    const QString station = p.isSet(QStringLiteral("station")) ? QFileInfo(p.value(QStringLiteral("station"))).absoluteFilePath()
                                                               : QCoreApplication::applicationDirPath();
    // An empty dbFile when --db is absent leaves the choice of database to ReaderRecordsSettings
    // and the station folder.
    const QString dbFile = p.isSet(QStringLiteral("db")) ? QFileInfo(p.value(QStringLiteral("db"))).absoluteFilePath() : QString();
    RecordsSettings settings;
    QString error;
    if (!ReaderRecordsSettings(dbFile, station, &settings, &error))
        return fail(error);
    Platform::setProgramFolder(station);

    // The database thread starts here, before binding. The database is declared before the server,
    // so the server is destroyed first while the database it refers to still exists.
    LineDatabase database(settings);
    DashboardOptions options;
    options.address = address.toStdString();
    options.port = port;
    DashboardServer server(database, options);
    std::string why;
    if (!server.bind(&why))
        return fail(QString::fromStdString(why));
    // The URL is read after bind, so with port 0 it shows the port actually chosen.
    std::printf("zentrova-dashboard: %s reading %s\n", server.url().c_str(), settings.describe().toLocal8Bit().constData());
    if (!isLoopback(address))
        std::printf("zentrova-dashboard: the page has no login: whoever reaches %s sees the line's records\n",
                    address.toLocal8Bit().constData());
    // Flushes so that a process reading stdout sees the URL before run blocks.
    std::fflush(stdout);
    return server.run() ? 0 : 1;
}
