// Whole saves from outside, binary or text: header, class and instance maps and every object
// of the test graph. Whatever loads is released again, so nothing outlives one input.

#include "tests/support/persist_fixture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static PCore core; // found by its serial, as in a save written by this program
    GPersistLoader loader;
    persist_fixture::Load(std::string(reinterpret_cast<const char*>(data), size), loader);
    persist_fixture::DestroyCreated(loader);
    return 0;
}
