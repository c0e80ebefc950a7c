// The recorded-input reader on arbitrary text: an error names the file and line, or every
// event it keeps is an input message in time order.
#include "platform/os/input_journal.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<plat::InputEvent> events;
    std::string error;
    if (!plat::ParseInputJournal(text, "fuzz.txt", events, error)) {
        if (error.rfind("fuzz.txt:", 0) != 0 || !events.empty())
            std::abort();
        return 0;
    }
    for (std::size_t i = 0; i < events.size(); ++i)
        if (!plat::IsJournalledMessage(events[i].message) ||
            (i > 0 && events[i].time < events[i - 1].time))
            std::abort();
    return 0;
}
