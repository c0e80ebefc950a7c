// The hardware description files over arbitrary bytes: the first 32 bytes are the device's
// identity, the rest the file, applied in both passes; every line is also tried as a pattern.
#include "engine/display/hardware_config.h"
#include "engine/display/render_device.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 32 || size > (1u << 20))
        return 0;
    GDeviceIdentity identity;
    std::memcpy(identity.values, data, 32);
    const std::string_view text(reinterpret_cast<const char*>(data) + 32, size - 32);
    GRenderDevice first;
    ApplyHardwareConfigText(identity, first, "HARDWARE.CFG", text, 0);
    GRenderDevice second;
    ApplyHardwareConfigText(identity, second, "LOCALHW.CFG", text, 1);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line(text.substr(start, end - start));
        MatchDevicePattern(identity, line.c_str());
        start = end + 1;
    }
    return 0;
}
