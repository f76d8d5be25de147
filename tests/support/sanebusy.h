#pragma once

#include "devices/sane/sanesession.h"

#include <QString>
#include <chrono>
#include <memory>
#include <sane/sane.h>

namespace zelkora::test {

// Holds one of SANE's test devices open, as another program using the scanner would, so that a
// scan of it fails at once with "Device busy". A failure made this way involves no scan at all:
// the test backend's own injected read failures cancel its reader thread as it starts, which
// can leave a lock of the C library held for good and hang the test process now and then.
// The open and the close run on the session's SANE thread, like every SANE call.
class BusySaneDevice {
public:
    explicit BusySaneDevice(const QString& name) {
        using namespace std::chrono_literals;
        capture::sane::SaneSession& session = capture::sane::SaneSession::instance();
        session.devices(10s); // SANE is started by the first search
        session.post([handle = m_handle, bytes = name.toUtf8()] {
            if (sane_open(bytes.constData(), handle.get()) != SANE_STATUS_GOOD)
                *handle = nullptr;
        });
        session.drain(10s);
    }
    ~BusySaneDevice() {
        using namespace std::chrono_literals;
        capture::sane::SaneSession& session = capture::sane::SaneSession::instance();
        session.post([handle = m_handle] {
            if (*handle)
                sane_close(*handle);
        });
        session.drain(10s);
    }
    BusySaneDevice(const BusySaneDevice&) = delete;
    BusySaneDevice& operator=(const BusySaneDevice&) = delete;

    // Whether the device is held (read after the constructor's wait for the SANE thread).
    bool held() const { return *m_handle != nullptr; }

private:
    std::shared_ptr<SANE_Handle> m_handle = std::make_shared<SANE_Handle>(nullptr);
};

} // namespace zelkora::test
