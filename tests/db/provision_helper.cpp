// One desk's start on a station folder: waits for a line on stdin (so that several desks start
// at the same moment), then provisions the folder with the delivered database and brings the
// database to its version. Prints "ready" or the error. Used by the provisioning race test.
#include "db/schema.h"
#include "foundation/stationfolder.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    using namespace zelkora;
    char go[8];
    if (!std::fgets(go, sizeof go, stdin))
        return 2;
    QString error;
    if (ProvisionStationFolder(&error, db::CreateDeliveredDatabase) == ProvisionResult::Failed) {
        std::printf("provisioning: %s\n", qPrintable(error));
        return 1;
    }
    const db::VersionCheck version = db::CheckDatabaseVersion();
    if (version.outcome != db::DbOutcome::Ok) {
        std::printf("version: %s\n", qPrintable(version.error.description));
        return 1;
    }
    std::printf("ready\n");
    return 0;
}
