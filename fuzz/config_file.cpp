// The configuration scanner over arbitrary bytes (no terminating NUL), then every typed
// getter over every key it stored.
#include "engine/storage/config_file.h"
#include "engine/core/float_point.h"
#include "engine/core/float_rect.h"
#include "engine/core/rect.h"
#include "engine/core/vector3.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so reading one byte past the end is caught.
    std::unique_ptr<char[]> bytes(new char[size ? size : 1]);
    std::copy(data, data + size, bytes.get());
    ConfigFile file("fuzz.cfg");
    file.Scan(std::string_view(bytes.get(), size));
    ConfigFile merged;
    merged.Merge(file, true);
    for (const auto& [section, keys] : file.GetSections()) {
        file.SetSection(section);
        for (const auto& entry : keys) {
            const std::string& key = entry.first;
            (void)file.GetString(key, "");
            (void)file.GetInt(key, 0);
            (void)file.GetBool(key, false);
            (void)file.GetFloat(key, 0.0f);
            (void)file.GetColor(key, 0);
            (void)file.GetPoint(key, GPoint());
            (void)file.GetSize(key, GSize());
            (void)file.GetRect(key, GRect());
            (void)file.GetFloatPoint(key, GFloatPoint());
            (void)file.GetFloatRect(key, GFloatRect());
            (void)file.GetVector(key, GVector3());
        }
    }
    return 0;
}
