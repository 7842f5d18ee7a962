// Runs the utility and device-record tests inside a QApplication (the Error List is a dialog),
// offscreen, with the registry store in a temporary file.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir registryDir;
    qputenv("ZENTROVA_REGISTRY", registryDir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
