#include "engine/core/clipboard.h"

#include "engine/core/global_mem.h"
#include "engine/core/ventrix.h"

#include <cstring>

bool GClipboard::Open(void* window) {
    if (m_IsOpen)
        return true;
    if (window == nullptr) {
        if (const Ventrix* engine = GetEngine())
            window = engine->m_Window;
    }
    m_IsOpen = plat::OpenClipboard(window);
    return m_IsOpen;
}

void GClipboard::Close() {
    if (m_IsOpen)
        plat::CloseClipboard();
    m_IsOpen = false;
}

bool GClipboard::Empty() {
    return m_IsOpen && plat::EmptyClipboard();
}

std::string GClipboard::GetText() {
    if (!m_IsOpen || !plat::IsClipboardTextAvailable())
        return {};
    GGlobalMem mem;
    mem.Attach(plat::GetClipboardTextData(), false, false);
    std::string text;
    if (const char* data = static_cast<const char*>(mem.Lock())) {
        // Another program filled the block: its end bounds the copy, not a NUL it may lack.
        const size_t size = mem.Size();
        const void* nul = std::memchr(data, 0, size);
        text.assign(data, nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size);
        mem.Unlock();
    }
    mem.Detach();
    return text;
}

bool GClipboard::SetText(const char* text, int length) {
    if (text == nullptr)
        return Empty();
    if (!m_IsOpen)
        return false;
    // The given number of characters and a NUL of our own: the source may go on past them.
    size_t n = length < 0 ? std::strlen(text) : static_cast<size_t>(length);
    if (const void* nul = std::memchr(text, 0, n))
        n = static_cast<size_t>(static_cast<const char*>(nul) - text);
    GGlobalMem mem;
    if (!mem.Alloc(plat::GMEM_MOVEABLE | plat::GMEM_DDESHARE, n + 1))
        return false;
    char* data = static_cast<char*>(mem.Lock());
    std::memcpy(data, text, n);
    data[n] = '\0';
    mem.Unlock();
    plat::EmptyClipboard();
    if (!plat::SetClipboardTextData(mem.m_Handle))
        return false; // mem still owns the block and frees it
    mem.Detach();
    return true;
}

bool GClipboard::AppendText(const char* text) {
    if (!m_IsOpen || text == nullptr)
        return false;
    const std::string joined = GetText() + text;
    return SetText(joined.c_str(), static_cast<int>(joined.size()));
}
