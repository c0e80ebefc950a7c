// The archive library's pieces the reader does not use: shared-memory sources, relocation
// tables and new archive ids.
#include "engine/storage/data_view.h"
#include "engine/storage/shared_memory_data_source.h"
#include "engine/storage/vorn_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(SharedMemoryDataSource, ViewsShareWhatTheyWrite) {
    SharedMemoryDataSource source(100000);
    DataView first;
    DataView second;
    // The offset 70000 is no multiple of a 4096-byte page, since 17 pages end at 69632, so the
    // test also covers views that begin inside a page. The second view begins 8 bytes into the
    // first.
    first.Attach(&source, 70000, 16);
    second.Attach(&source, 70008, 8);
    ASSERT_TRUE(first.Map() && second.Map());
    EXPECT_EQ(source.GetSize(), 100000u);
    EXPECT_EQ(second.GetData()[0], 0); // starts as zero bytes
    // Seven letters and the closing null make 8 bytes, which fill the second view exactly.
    std::memcpy(first.GetData() + 8, "shared!", 8);
    EXPECT_STREQ(reinterpret_cast<const char*>(second.GetData()), "shared!");
    first.Detach();
    second.Detach();
    EXPECT_FALSE(source.IsOpen()); // the last user closed it

    // A source of no bytes has nothing to map, so Map must answer false.
    SharedMemoryDataSource empty(0);
    DataView view;
    view.Attach(&empty, 0, 4);
    EXPECT_FALSE(view.Map());
}

// Lays the words out one after another through the format's own writer, so the bytes have the
// order the format reads.
std::vector<uint8_t> Table(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes(words.size() * 4);
    std::size_t at = 0;
    for (uint32_t w : words) {
        vorn::WriteU32(bytes.data() + at, w);
        at += 4;
    }
    return bytes;
}

// A table holds the number of groups, the number of singles, then a word count and byte offset for
// each group, then one offset for each single. In the first case 2 words at 0, 1 word at 12 and
// the single at 16 get the base, so only the third word stays 3. The block has 20 bytes: 2 words
// at 16 would end at 24, and a word at 17 would end at 21. The count 0x40000000 times 4 wraps to 0
// in 32 bits.
TEST(VornFormat, RelocationAddsTheBaseOnlyWhereTheTableSaysAndChecksEverything) {
    const struct {
        const char* what;
        std::vector<uint8_t> table;
        bool ok;
    } cases[] = {
        {"two groups and a single", Table({2, 1, 2, 0, 1, 12, 16}), true},
        {"short table", Table({1, 0}), false},
        {"group past the end", Table({1, 0, 2, 16}), false},
        {"single past the end", Table({0, 1, 17}), false},
        {"huge count", Table({1, 0, 0x40000000, 0}), false},
        {"nothing to do", Table({0, 0}), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> block = Table({1, 2, 3, 4, 5});
        const std::vector<uint8_t> before = block;
        EXPECT_EQ(
            vorn::RelocateBlock(block.data(), block.size(), c.table.data(), c.table.size(), 1000),
            c.ok);
        if (!c.ok || c.table == Table({0, 0})) {
            // A refused table must leave the block exactly as it was.
            EXPECT_EQ(block, before);
        } else {
            EXPECT_EQ(block, Table({1001, 1002, 3, 1004, 1005}));
        }
    }
}

TEST(VornFormat, NewArchiveIdsDiffer) {
    // Equal arguments must still give two different ids.
    EXPECT_NE(vorn::MakeNewArchiveId("CORE", 1), vorn::MakeNewArchiveId("CORE", 1));
}

} // namespace
