// Mount tables and volume labels from outside: the optical volumes found in text of the
// mountinfo form, and the disc number each label names.
#include "engine/storage/disc_mgr.h"
#include "platform/os/removable_media.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const auto& [mount, label] : plat::ParseOpticalMounts(text)) {
        (void)GDiscMgr::DiscNumberFromLabel(label);
        (void)GDiscMgr::DiscNumberFromLabel(mount);
    }
    (void)GDiscMgr::DiscNumberFromLabel(std::string(text));
    return 0;
}
