#pragma once

#include <QString>

namespace zelkora::test {

// Points SANE at its "test" backend alone, for the whole test process: a folder holding a
// dll.conf with the single line "test" and a copy of the system's test.conf, named by
// SANE_CONFIG_DIR. SANE reads it when it starts, so call this before the first SANE use (each
// test may call it; only the first call does anything). The backend offers the devices "test:0"
// and "test:1", vendor "Noname", model "frontend-tester". Returns the folder, empty when the
// system has no test.conf.
QString UseSaneTestBackend();

// The model name of the test backend's devices.
inline constexpr char kSaneTestModel[] = "frontend-tester";

} // namespace zelkora::test
