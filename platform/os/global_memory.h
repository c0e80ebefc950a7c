#pragma once
// Movable global memory blocks: owned buffers behind an opaque handle, with a lock count.
// The clipboard takes and hands out text in them.

#include <cstddef>
#include <string>

namespace plat {

using HGLOBAL = void*;

enum : unsigned {
    GMEM_FIXED = 0x0000,
    GMEM_MOVEABLE = 0x0002,
    GMEM_ZEROINIT = 0x0040,
    GMEM_DDESHARE = 0x2000,
};

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes);
// Null on success, the handle when it could not be freed (a null handle gives null).
HGLOBAL GlobalFree(HGLOBAL block);
void* GlobalLock(HGLOBAL block);
bool GlobalUnlock(HGLOBAL block);
// The lock count in the low byte.
unsigned GlobalFlags(HGLOBAL block);
std::size_t GlobalSize(HGLOBAL block);

// ---- the clipboard (texts in Windows-1252) ----
// False when it is open already.
bool OpenClipboard(void* owner);
bool CloseClipboard();
bool EmptyClipboard();
bool IsClipboardTextAvailable();
// A block the clipboard keeps (valid until the clipboard changes or closes); null when none.
HGLOBAL GetClipboardTextData();
// Hands the block over: the clipboard frees it (on failure the caller keeps it). The text is read
// up to its NUL, never past the block's end.
bool SetClipboardTextData(HGLOBAL block);

} // namespace plat
