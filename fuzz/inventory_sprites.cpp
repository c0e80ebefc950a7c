// "InventorySprites.txt" from outside, read by the inventory screen as the game reads it on the
// first look-up of an item's picture; then the picture of every item row, known or not. An
// item's picture name is never empty, and a second screen reads the file the same way.
#include "app/screens/inventory_layer.h"
#include "fuzz/game_data_dir.h"
#include "tests/support/test_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536)
        return 0;
    static TestEngine* engine = new TestEngine;
    (void)engine;
    GameDataDir::Get().Write("InventorySprites.txt",
                             std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<std::string> first;
    for (int pass = 0; pass < 2; ++pass) {
        InventoryLayer inventory{BroadcastTarget::LoadPath{}};
        for (int row = -2; row < 70; ++row) {
            const std::string name = inventory.GetItemBaseName(row);
            if (name.empty())
                std::abort();
            if (pass == 0)
                first.push_back(name);
            else if (first[static_cast<std::size_t>(row + 2)] != name)
                std::abort();
        }
    }
    return 0;
}
