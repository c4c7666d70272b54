// The merchant seed compiled into the program: the JSON array of compact
// profile records that fills the store on the first start of a machine.
#pragma once

#include <string>

#include "common/result.h"

namespace wexo::teller::merchant_intel {

// The seed's JSON text, unscrambled and inflated from the compiled-in blob.
// Fails with "failed to decompress merchant seed" when the blob does not
// inflate to UTF-8 text, which a correct build never gives. Thread-safe.
Result<std::string> deobfuscate_seed();

}  // namespace wexo::teller::merchant_intel
