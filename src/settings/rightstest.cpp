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

// The store's own account of the failure, kept for the message and logged after the line the
// check writes.
RightsTestResult failed(const char* line, const cRegistry& registry, RightsTestResult result) {
    WriteLog(QLatin1String(line));
    result.problem = registry.problem();
    if (!result.problem.isEmpty())
        WriteLog(result.problem);
    return result;
}

} // namespace

RightsTestResult AttemptRegistryWrite() {
    RightsTestResult result;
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
        return failed("failed AttemptRegistryWrite :  .KeyExists false", registry, result);

    registry.setValue(stampText(stamp));
    if (const long code = registry.keyCreationFailure(); code != RegOk)
        result.notices.append(KeyCreationFailureText(code));
    const QDateTime readBack = QDateTime::fromString(registry.Value().toString(), Qt::ISODate);
    if (!readBack.isValid() || readBack != stamp)
        return failed("failed AttemptRegistryWrite :  .Value <> timestamp", registry, result);
    result.passed = true;
    return result;
}

} // namespace zelkora
