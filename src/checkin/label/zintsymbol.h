#pragma once

#include <memory>
#include <zint.h>

namespace zelkora::label {

// A zint symbol that is deleted with its owner.
struct ZintSymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using ZintSymbol = std::unique_ptr<zint_symbol, ZintSymbolDeleter>;

} // namespace zelkora::label
