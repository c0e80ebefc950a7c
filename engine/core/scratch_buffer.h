#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A grow-only arena freed as a whole. It applies no alignment: it is meant for
// character data (path strings), not for objects.
class GScratchBuffer {
public:
    explicit GScratchBuffer(int minBlock = 1024) : m_MinBlock(minBlock) {}
    ~GScratchBuffer() { Reset(); }
    GScratchBuffer(const GScratchBuffer&) = delete;
    GScratchBuffer& operator=(const GScratchBuffer&) = delete;

    char* Alloc(std::size_t bytes);
    void Reset();

    std::size_t GetBlockCount() const { return m_Blocks.size(); }
    std::size_t GetRemaining() const { return m_Remaining; }

private:
    std::size_t m_MinBlock;
    std::vector<std::unique_ptr<char[]>> m_Blocks;
    char* m_Cursor = nullptr;
    std::size_t m_Remaining = 0;
};
