/*
 * Finds the network IPP printer behind a queue and opens a connection straight to it, so the
 * station can ask the printer itself rather than the scheduler.
 */
#include "printing/ippdevice.h"

#include "printing/cupshandles.h"

namespace zelkora::printing {

bool IsIppDevice(const QByteArray& deviceUri) {
    return deviceUri.startsWith("ipp://") || deviceUri.startsWith("ipps://");
}

QByteArray QueueDeviceUri(const QByteArray& name) {
    const CupsDests dest(1, cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr));
    if (!dest)
        return {};
    // The scheduler lists the device URI among the destination's options; without one the result
    // is empty.
    const char* uri = cupsGetOption("device-uri", dest.get()->num_options, dest.get()->options);
    return uri ? QByteArray(uri) : QByteArray();
}

HttpHandle ConnectIppDevice(const QByteArray& deviceUri, int timeoutMs) {
    char scheme[32], user[256], host[256], resource[1024];
    int port = 0;
    // A URI that is not ipp or ipps, or that fails to parse, yields an empty handle.
    if (!IsIppDevice(deviceUri) ||
        httpSeparateURI(HTTP_URI_CODING_ALL, deviceUri.constData(), scheme, sizeof scheme, user,
                        sizeof user, host, sizeof host, &port, resource,
                        sizeof resource) < HTTP_URI_STATUS_OK)
        return {};
    // ipps always encrypts; plain ipp encrypts only when the printer asks.
    const http_encryption_t encryption =
        deviceUri.startsWith("ipps://") ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
    // Blocking connection over IPv4 or IPv6; a failed connect leaves the handle empty.
    return HttpHandle(
        httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1, timeoutMs, nullptr));
}

} // namespace zelkora::printing
