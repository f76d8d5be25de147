#pragma once

#include "db/schema.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <QTextStream>
#include <optional>

namespace zelkora::test {

// The start of a program that renders windows to PNG files: the folder its first argument names
// (ending in a slash), and a throwaway station in `home` (its folder, settings store and delivered
// database) that the windows read. Nothing, with the exit code in `code`, when it cannot start.
inline std::optional<QString> StartScreenshotStation(int argc, char* argv[], const char* program,
                                                     const QTemporaryDir& home, int* code) {
    if (argc < 2) {
        QTextStream(stderr) << "usage: " << program << " <folder>\n";
        *code = 2;
        return std::nullopt;
    }
    const QString station = home.path() + QStringLiteral("/station/");
    qputenv("ZELKORA_HOME", station.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    QDir().mkpath(station);
    QString why;
    if (!db::CreateDeliveredDatabase(station, nullptr, &why)) {
        QTextStream(stderr) << why << '\n';
        *code = 1;
        return std::nullopt;
    }
    return QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
}

} // namespace zelkora::test
