// Runs the utility and device-record tests inside a QApplication (the Error List is a dialog),
// offscreen, with the registry store in a temporary file.
#include <QApplication>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

int RunIniCrashWriter(const QString& file);  // test_ini_crash.cpp

int main(int argc, char** argv)
{
    // The crash test's helper process: no window system, no tests.
    if (argc == 3 && std::strcmp(argv[1], "--ini-crash-writer") == 0)
        return RunIniCrashWriter(QString::fromLocal8Bit(argv[2]));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir registryDir;
    qputenv("ZENTROVA_REGISTRY", registryDir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
