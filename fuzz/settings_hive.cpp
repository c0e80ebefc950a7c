// The settings-hive text format over arbitrary bytes; what it writes must read back to the
// same content.
#include "platform/os/settings_hive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::SettingsHive hive;
    hive.Parse(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.hive");
    const std::string once = hive.Serialize();
    plat::SettingsHive reread;
    reread.Parse(once, "fuzz.hive");
    if (reread.Serialize() != once || !reread.GetProblems().empty())
        std::abort();
    return 0;
}
