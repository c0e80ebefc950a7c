/*
 * Hands out character memory by advancing a cursor through heap blocks; pointers stay valid until
 * Reset or destruction, since adding a block never moves older ones.
 */
#include "engine/core/scratch_buffer.h"

#include <algorithm>

char* GScratchBuffer::Alloc(std::size_t bytes) {
    // The null test gives even a first request of zero bytes a real block.
    if (m_Remaining < bytes || m_Cursor == nullptr) {
        // The rest of the current block is abandoned.
        const std::size_t size = std::max<std::size_t>({bytes, m_MinBlock, 1});
        m_Blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_Cursor = m_Blocks.back().get();
        m_Remaining = size;
    }
    char* p = m_Cursor;
    m_Cursor += bytes;
    m_Remaining -= bytes;
    return p;
}

void GScratchBuffer::Reset() {
    m_Blocks.clear();
    m_Cursor = nullptr;
    m_Remaining = 0;
}
