/*
 * Keeps one log state for the whole run. StartLog picks the mode from which marker files exist in
 * the station folder, creates a fresh log file and shows the registered debug window. WriteLog
 * then sends each line to the window, the file or both. The sink must be installed before StartLog
 * for the window to be shown. A line written on another thread reaches the window through the main
 * thread's event loop.
 */
#include "foundation/log.h"

#include "devices/clock.h"
#include "foundation/sharedroutines.h"
#include "foundation/stationfolder.h"
#include "util/dates.h"
#include "util/safefile.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

namespace zelkora {

namespace {

struct LogState {
    LogMode mode = LogMode::Off;
    QString filePath; // fixed by StartLog for the rest of the run
    DebugListSink* sink = nullptr;
};

// A function-local static, created on first use and returned by every call, so all functions here
// see one state.
LogState& state() {
    static LogState s;
    return s;
}

bool hasFile(LogMode mode) {
    return mode == LogMode::File || mode == LogMode::WindowAndFile;
}

bool hasWindow(LogMode mode) {
    return mode == LogMode::Window || mode == LogMode::WindowAndFile;
}

// One quoted field and CR LF. Line breaks inside a message would split the entry, so they
// become blanks: every call stays one line of the file.
QByteArray fileLine(QString text) {
    // CR LF is replaced first so a Windows line break becomes one blank, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return '"' + text.toUtf8() + "\"\r\n";
}

QString logFileError(const QString& path, const QString& why) {
    return QStringLiteral("Cannot write the log file %1: %2").arg(path, why);
}

// A fresh log file holding `bytes`; a link planted at its name is replaced, not followed.
bool createFile(const QString& path, const QByteArray& bytes, QString* error) {
    ReplacingFile file(path);
    if (file.open() && file.device().write(bytes) == bytes.size() && file.commit())
        return true;
    if (error)
        *error = logFileError(path, file.errorString());
    return false;
}

bool appendToFile(const QString& path, const QByteArray& bytes, QString* error) {
    QString why;
    if (AppendToFile(path, bytes, &why))
        return true;
    if (error)
        *error = logFileError(path, why);
    return false;
}

} // namespace

void DebugListSink::install(DebugListSink* sink) {
    state().sink = sink;
}

QString LogFilePath() {
    return GetAppPath() + QStringLiteral("orvdebug.txt");
}

QString DebugWindowMarkerPath() {
    return GetAppPath() + QStringLiteral("orvdebugwindow.txt");
}

bool StartLog(QString* error) {
    LogState& s = state();
    s.filePath = LogFilePath();
    // The log file's own existence turns file logging on; StartLog then replaces it with a new
    // file holding only the start line.
    const bool logFile = FileExists(s.filePath);
    const bool window = FileExists(DebugWindowMarkerPath());

    LogMode mode = LogMode::Off;
    if (logFile && window)
        mode = LogMode::WindowAndFile;
    else if (window)
        mode = LogMode::Window;
    else if (logFile)
        mode = LogMode::File;

    bool ok = true;
    if (hasFile(mode)) {
        if (mode == LogMode::WindowAndFile)
            RemoveFile(s.filePath);
        const QString start = QStringLiteral("Log Started ") + generalDate(Clock::current().now());
        ok = createFile(s.filePath, fileLine(start), error);
    }
    // The mode is set even when the file could not be created, so later WriteLog calls still try
    // it and report their own errors.
    s.mode = mode;
    if (hasWindow(mode) && s.sink)
        s.sink->showWindow();
    return ok;
}

bool WriteLog(const QString& message, QString* error) {
    const LogState& s = state();
    if (s.mode == LogMode::Off)
        return true;
    // The same "message,date" text goes to the window as is and to the file quoted.
    const QString line = message + QLatin1Char(',') + generalDate(Clock::current().now());
    if (hasWindow(s.mode) && s.sink) {
        // The debug window lives on the main thread; a job's worker hands its lines over there.
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application object, or already on its thread, the window is updated directly.
        if (!app || QThread::currentThread() == app->thread()) {
            if (s.sink->isWindowVisible())
                s.sink->insertAtTop(line);
        } else {
            // The queued lambda reads the state again when it runs, because by then the sink may
            // have been removed or hidden.
            QMetaObject::invokeMethod(
                app,
                [line] {
                    const LogState& now = state();
                    if (now.sink && now.sink->isWindowVisible())
                        now.sink->insertAtTop(line);
                },
                Qt::QueuedConnection);
        }
    }
    if (hasFile(s.mode))
        return appendToFile(s.filePath, fileLine(line), error);
    return true;
}

LogMode CurrentLogMode() {
    return state().mode;
}

void ResetLog() {
    // The registered sink is left in place; only the mode and the path are cleared.
    state().mode = LogMode::Off;
    state().filePath.clear();
}

} // namespace zelkora
