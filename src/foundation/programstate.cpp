/*
 * Returns one ProgramState, built on first use and shared by every caller.
 */
#include "foundation/programstate.h"

namespace zelkora {

ProgramState& programState() {
    static ProgramState state;
    return state;
}

} // namespace zelkora
