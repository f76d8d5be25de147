#include "settings/rightstest.h"

#include "devices/clock.h"
#include "foundation/log.h"
#include "settings/registry.h"

#include <QDateTime>

namespace zelkora {

namespace {

// The stamp is stored with its UTC offset, so it reads back as the same moment even in the
// repeated hour when daylight saving time ends.
QString stampText(const QDateTime& stamp) {
    return stamp.toOffsetFromUtc(stamp.offsetFromUtc()).toString(Qt::ISODate);
}

thread_local QString t_problem;
thread_local QStringList t_notices;

// The store's own account of the failure, kept for the message and logged after the line the
// check writes.
bool fail(const char* line) {
    WriteLog(QLatin1String(line));
    t_problem = regstore::lastProblem();
    if (!t_problem.isEmpty())
        WriteLog(t_problem);
    return false;
}

} // namespace

QString RightsTestProblem() {
    return t_problem;
}

QStringList RightsTestNotices() {
    return t_notices;
}

bool AttemptRegistryWrite() {
    t_problem.clear();
    t_notices.clear();
    // Failures of the single operations are not errors here: only the two checks decide.
    cRegistry registry;
    registry.setClassKey(HKEY_CLASSES_ROOT);
    registry.setSectionKey(QStringLiteral("BrakkenholSecurity\\"));
    registry.setValueKey(QStringLiteral("launchdate"));
    registry.setValueType(RegSz);

    // The stored text holds whole seconds, so the stamp to compare with does too.
    const QDateTime now = Clock::current().now();
    const QDateTime stamp = now.addMSecs(-now.time().msec());

    if (!registry.KeyExists())
        registry.CreateKey();
    if (!registry.KeyExists())
        return fail("failed AttemptRegistryWrite :  .KeyExists false");

    registry.setValue(stampText(stamp));
    if (const long code = registry.keyCreationFailure(); code != RegOk)
        t_notices.append(KeyCreationFailureText(code));
    const QDateTime readBack = QDateTime::fromString(registry.Value().toString(), Qt::ISODate);
    if (!readBack.isValid() || readBack != stamp)
        return fail("failed AttemptRegistryWrite :  .Value <> timestamp");
    return true;
}

} // namespace zelkora
