/*
 * Fills the array with random bytes, then overwrites the six bits that mark version and variant,
 * leaving 122 random.
 */
#include "platform/os/guid.h"

#include <sys/random.h>

#include <cerrno>

namespace plat {

bool CreateGuid(std::uint8_t (&bytes)[16]) {
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<std::size_t>(got);
    }
    // For example 0xAB becomes 0x4B here, and 0xFF becomes 0xBF in byte 8.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // variant 1
    return true;
}

} // namespace plat
