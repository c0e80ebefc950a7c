#pragma once
// Fresh globally unique identifiers: 16 random bytes from the system's entropy source, shaped
// as a version-4 identifier.
#include <cstdint>

namespace plat {

// False when the system could not supply the bytes.
bool CreateGuid(std::uint8_t (&bytes)[16]);

} // namespace plat
