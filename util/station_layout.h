// Where a station keeps its own files and where it writes at run time.
//
// A station folder as the build assembles it (or any copy of it) is both: the station writes its
// configurations, Auto.dat and "Current-Path" logs beside its executable. A station folder that a
// package installed is read-only, and its Resource/layout.ini names the folders the station writes
// to instead:
//
//   [Layout]
//   installed_as = /opt/zentrova
//   data_folder = /var/lib/zentrova
//   log_folder = /var/log/zentrova
//   seed = Demo_Corvin.ini;FW_Demo
//
// The folders are taken under the root the station folder was installed in: a package unpacked
// elsewhere (dpkg-deb -x ROOT) finds its station folder at ROOT/opt/zentrova and keeps its data
// under ROOT/var/lib/zentrova.
#pragma once

#include <QString>
#include <QStringList>

struct StationLayout {
    QString stationFolder;    // the executable's folder: Resource/ and the programs
    QString programFolder;    // configurations, firmware folders, Auto.dat, relative log folders
    QString currentPathLogs;  // the "Current-Path" log folder
    QStringList seed;         // entries of the station folder a new program folder starts with
    bool installed = false;

    // The layout of a station folder (the executable's folder, absolute).
    static StationLayout of(const QString& stationFolder);
    // An installed station: makes the program folder when it is missing, and when it holds no
    // configuration (*.ini, *.inx) copies the seed entries it lacks into it. Nothing for a build
    // tree's folder. False with the reason when the folder cannot be made or filled.
    bool prepare(QString* error) const;
    // Makes this process use the layout: program folder (the working folder), resource base and
    // the "Current-Path" log folder.
    void apply() const;
};

// The "Current-Path" log folder: <program folder>/Zentrova_Log, or the one the installed layout
// names.
QString CurrentPathLogFolder();
