// The records tests: SQLite always, PostgreSQL on a server the run starts itself. The same
// executable is also the recording child process that the kill test stops at random instants.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

#include "pg_server.h"
#include "records_support.h"

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--records-child") == 0)
        return RecordingChildMain(argc, argv);
    QCoreApplication app(argc, argv);
    QTemporaryDir registryDir;
    qputenv("ZENTROVA_REGISTRY", registryDir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    PgServer::shutdown();
    return result;
}
