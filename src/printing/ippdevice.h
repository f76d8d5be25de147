#pragma once

// A queue whose device is a network IPP printer (a driverless label printer): the scheduler
// passes jobs on and learns of the printer's media and state only while a job runs, so the
// station asks the printer itself. For the printing layer's sources only: includes CUPS.

#include <QByteArray>
#include <cups/cups.h>
#include <memory>

namespace zelkora::printing {

struct HttpCloser {
    void operator()(http_t* http) const { httpClose(http); }
};
using HttpHandle = std::unique_ptr<http_t, HttpCloser>;

// Whether `deviceUri` names an IPP printer (ipp:// or ipps://).
bool IsIppDevice(const QByteArray& deviceUri);

// The device URI of queue `name` as the scheduler reports it; empty when unknown.
QByteArray QueueDeviceUri(const QByteArray& name);

// A connection to the printer at `deviceUri` (encrypted for ipps), or none when it does not
// answer within `timeoutMs`.
HttpHandle ConnectIppDevice(const QByteArray& deviceUri, int timeoutMs);

} // namespace zelkora::printing
