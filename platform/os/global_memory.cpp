/*
 * Keeps heap blocks behind opaque handles and uses them to carry text to and from the backend's
 * clipboard. A handle is simply a pointer to a Block, so it must come from GlobalAlloc and is dead
 * after GlobalFree. Reading, setting and emptying the clipboard work only between OpenClipboard
 * and CloseClipboard. Blocks hold Windows-1252 text and the backend UTF-8, so the text is
 * converted on the way in and out.
 */
#include "platform/os/global_memory.h"

#include "platform/os/backend.h"
#include "platform/os/codepage.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

namespace {

struct Block {
    std::vector<char> data;
    unsigned flags = 0;
    unsigned locks = 0;
};

Block* AsBlock(HGLOBAL h) {
    return static_cast<Block*>(h);
}

// Held for one call at a time. Between calls it is gClipboardOpen that turns away a second
// OpenClipboard, even from the same thread.
std::recursive_mutex gClipboardLock;
bool gClipboardOpen = false;
HGLOBAL gClipboardBlock = nullptr; // the text last handed out

void DropHandedOut() {
    if (gClipboardBlock != nullptr) {
        delete AsBlock(gClipboardBlock);
        gClipboardBlock = nullptr;
    }
}

} // namespace

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes) {
    auto block = std::make_unique<Block>();
    // The bytes are zeroed whatever the flags say.
    block->data.assign(bytes, 0);
    block->flags = flags;
    return block.release();
}

HGLOBAL GlobalFree(HGLOBAL block) {
    delete AsBlock(block);
    return nullptr;
}

void* GlobalLock(HGLOBAL block) {
    Block* b = AsBlock(block);
    if (b == nullptr)
        return nullptr;
    ++b->locks;
    // A block of no bytes still locks to a valid address.
    return b->data.empty() ? static_cast<void*>(b) : b->data.data();
}

bool GlobalUnlock(HGLOBAL block) {
    Block* b = AsBlock(block);
    if (b == nullptr || b->locks == 0)
        return false;
    // After two locks the first unlock gives true and the second false, so false can simply mean
    // that no lock is left.
    --b->locks;
    return b->locks > 0;
}

unsigned GlobalFlags(HGLOBAL block) {
    const Block* b = AsBlock(block);
    return b != nullptr ? (b->locks & 0xFF) : 0;
}

std::size_t GlobalSize(HGLOBAL block) {
    const Block* b = AsBlock(block);
    return b != nullptr ? b->data.size() : 0;
}

bool OpenClipboard(void*) {
    std::lock_guard<std::recursive_mutex> lock(gClipboardLock);
    if (gClipboardOpen)
        return false;
    gClipboardOpen = true;
    return true;
}

bool CloseClipboard() {
    std::lock_guard<std::recursive_mutex> lock(gClipboardLock);
    if (!gClipboardOpen)
        return false;
    gClipboardOpen = false;
    // A handle from GetClipboardTextData dies here, and with it any address locked from it.
    DropHandedOut();
    return true;
}

bool EmptyClipboard() {
    std::lock_guard<std::recursive_mutex> lock(gClipboardLock);
    if (!gClipboardOpen)
        return false;
    DropHandedOut();
    return GetBackend().SetClipboardText("");
}

bool IsClipboardTextAvailable() {
    return GetBackend().HasClipboardText();
}

HGLOBAL GetClipboardTextData() {
    std::lock_guard<std::recursive_mutex> lock(gClipboardLock);
    if (!gClipboardOpen || !GetBackend().HasClipboardText())
        return nullptr;
    DropHandedOut();
    const std::string ansi = Utf8ToAnsi(GetBackend().GetClipboardText());
    // One byte more for the terminator: "abc" makes a block of 4, and GlobalSize reports 4.
    gClipboardBlock = GlobalAlloc(GMEM_MOVEABLE, ansi.size() + 1);
    std::memcpy(AsBlock(gClipboardBlock)->data.data(), ansi.c_str(), ansi.size() + 1);
    return gClipboardBlock;
}

bool SetClipboardTextData(HGLOBAL block) {
    std::lock_guard<std::recursive_mutex> lock(gClipboardLock);
    if (!gClipboardOpen || block == nullptr)
        return false; // the caller keeps the block
    std::unique_ptr<Block> owned(AsBlock(block));
    const std::vector<char>& data = owned->data;
    // A block holding a, b, NUL, c, d gives a length of 2; with no NUL the whole block is the
    // text.
    const void* nul = std::memchr(data.data(), 0, data.size());
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data.data()) : data.size();
    DropHandedOut();
    return GetBackend().SetClipboardText(AnsiToUtf8(std::string_view(data.data(), length)));
}

} // namespace plat
