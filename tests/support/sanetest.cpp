#include "support/sanetest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zelkora::test {

QString UseSaneTestBackend() {
    static const QString folder = [] {
        // Kept for the whole process: SANE may read its configuration at any later start.
        static QTemporaryDir dir;
        const QString path = dir.path();
        QFile dll(path + QStringLiteral("/dll.conf"));
        if (!dll.open(QIODevice::WriteOnly) || dll.write("test\n") < 0)
            return QString();
        dll.close();
        if (!QFile::copy(QStringLiteral("/etc/sane.d/test.conf"),
                         path + QStringLiteral("/test.conf")))
            return QString();
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(path));
        return path;
    }();
    return folder;
}

} // namespace zelkora::test
