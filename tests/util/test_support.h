// Small helpers shared by the utility tests.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "util/ini_store.h"
#include "util/platform.h"
#include "util/program_info.h"
#include "util/tool.h"

// Returns the whole file, or an empty array when the file cannot be opened, so a missing file and
// an empty file read back the same.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT_TRUE returns only from this helper, not from the calling test, so a failed open skips
// the write and the test goes on to its own checks.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A fresh program folder per test; the process-wide state is put back afterwards.
class StationFolder : public ::testing::Test {
protected:
    // Saves the process-wide program folder before pointing it at this test's temporary folder,
    // then clears the resource base, both debug flags and the debug log, so no test inherits them
    // from an earlier one.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previousFolder = Platform::programFolder();
        Platform::setProgramFolder(dir.path());
        SetResourceBase(QString());
        ProgramInfo.DbgView = 0;
        ProgramInfo.SaveDbgLog = 0;
        CloseDebugLog();
    }
    // Undoes SetUp: the log is closed first, then the flags and resource base are cleared, and the
    // saved folder is restored last.
    void TearDown() override
    {
        CloseDebugLog();
        ProgramInfo.DbgView = 0;
        ProgramInfo.SaveDbgLog = 0;
        SetResourceBase(QString());
        Platform::setProgramFolder(previousFolder);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QString previousFolder;
};

inline std::string str(const QString& text)
{
    return text.toStdString();
}
