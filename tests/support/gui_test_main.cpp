// The GoogleTest main of every test executable that needs Qt: a QApplication on the offscreen
// platform (unless another is set), and a registry store in a temporary file even for tests that
// build no StationFixture.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir registryDir;
    qputenv("ZENTROVA_REGISTRY", registryDir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
