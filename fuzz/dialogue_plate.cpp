// A plate and a count through the line-key maker and the advance: keys stay terminated texts
// and the last character never leaves the alphabet. Byte 0 is the language letter, bytes 1-4
// the count, the rest the plate.
#include "app/actions/dialogue_mgr.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5)
        return 0;
    static DialogueMgr* manager = new DialogueMgr('E');
    manager->mLanguage = static_cast<char>(data[0]);
    std::int32_t count = 0;
    std::memcpy(&count, data + 1, sizeof(count));
    const std::string plate(reinterpret_cast<const char*>(data) + 5, size - 5);
    std::string key = manager->MakeLineKey(plate);
    if (plate.size() == 11 && key != plate)
        std::abort();
    const std::string before = key;
    const bool advanced = DialogueMgr::AdvanceLicensePlate(key, count);
    if (key.size() != before.size() || key.compare(0, key.size() - (key.empty() ? 0 : 1), before, 0,
                                                   before.size() - (before.empty() ? 0 : 1)) != 0)
        std::abort();
    if (advanced && std::strchr(DialogueMgr::kDigits, key.back()) == nullptr)
        std::abort();
    if (!advanced && key != before)
        std::abort();
    for (int step = 0; step < 40 && DialogueMgr::AdvanceLicensePlate(key, 1); ++step)
        if (key.back() == '\0')
            std::abort();
    return 0;
}
