#pragma once
// Handles name objects that may go away: the low 16 bits index a slot table, the high 16 bits
// carry the serial the object was given. A slot is only ever reached through a handle whose
// serial matches, so a handle kept past its object's life is refused, not misdirected.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

using GHandle = std::uint32_t;

constexpr std::uint16_t HandleIndex(GHandle handle) {
    return static_cast<std::uint16_t>(handle & 0xFFFFu);
}
constexpr std::uint16_t HandleSerial(GHandle handle) {
    return static_cast<std::uint16_t>(handle >> 16);
}
constexpr GHandle MakeHandle(std::uint16_t index, std::uint16_t serial) {
    return GHandle(index) | (GHandle(serial) << 16);
}

// One family of serials (notify targets, resources, ...): starts at 1 and continues at 1 after
// 0xFFFF, so a serial is never 0 and no handle built from it is 0.
class GSerialCounter {
public:
    std::uint16_t Take() {
        const std::uint16_t serial = mNext;
        mNext = serial == 0xFFFF ? 1 : static_cast<std::uint16_t>(serial + 1);
        return serial;
    }
    std::uint16_t Peek() const { return mNext; }

private:
    std::uint16_t mNext = 1;
};

// Slot table behind a handle family. Freed slots are reused most recently freed first; the
// table never shrinks. At most 0x10000 slots exist: beyond that Add answers 0. Slots are kept
// in pages made when a slot in them is first filled, so a table whose few handles lie far apart
// (as a save may name them) costs what its handles do, not what their highest index does.
template <class T> class GHandleTable {
public:
    static constexpr std::size_t kMaxSlots = 0x10000;

    GHandle Add(T* object, std::uint16_t serial) {
        std::size_t index;
        if (!mFree.empty()) {
            index = mFree.back();
            mFree.pop_back();
        } else if (mUntaken > 0) {
            index = TakeUntaken();
        } else {
            if (mCount >= kMaxSlots)
                return 0;
            index = mCount++;
        }
        const GHandle handle = MakeHandle(static_cast<std::uint16_t>(index), serial);
        SlotAt(index) = {object, handle};
        return handle;
    }

    // Empties the slot only when it still holds this object under this handle, so a stale or
    // forged handle cannot free another object's slot or push an index twice.
    bool Remove(GHandle handle, const T* object) {
        const std::size_t index = HandleIndex(handle);
        Slot* slot = handle == 0 ? nullptr : Find(index);
        if (slot == nullptr || slot->object != object || slot->handle != handle)
            return false;
        *slot = {};
        mFree.push_back(static_cast<std::uint16_t>(index));
        return true;
    }

    T* Get(GHandle handle) const {
        const Slot* slot = handle == 0 ? nullptr : Find(HandleIndex(handle));
        return slot != nullptr && slot->handle == handle ? slot->object : nullptr;
    }
    bool IsValid(GHandle handle) const { return Get(handle) != nullptr; }

    // Puts back a table as a save described it: `count` slots, each entry in the slot its
    // handle names, and every other slot free, the highest reused first. An entry without an
    // object or handle, beyond the table, whose slot is already taken or whose object is
    // already placed is left out: a slot must only ever be reached through a handle that
    // names it.
    void Restore(std::size_t count, const std::vector<std::pair<T*, GHandle>>& entries) {
        mCount = count < kMaxSlots ? count : kMaxSlots;
        mPages.clear();
        mFree.clear();
        std::unordered_set<const T*> placed;
        std::size_t filled = 0;
        for (const auto& [object, handle] : entries) {
            const std::size_t index = HandleIndex(handle);
            if (object == nullptr || handle == 0 || index >= mCount)
                continue;
            Slot& slot = SlotAt(index);
            if (slot.object == nullptr && placed.insert(object).second) {
                slot = {object, handle};
                ++filled;
            }
        }
        // The empty slots are handed out from the top down as Add needs them, not listed here.
        mUntaken = mCount - filled;
        mUntakenBelow = mCount;
    }

    std::size_t SlotCount() const { return mCount; }
    std::size_t FreeCount() const { return mFree.size() + mUntaken; }
    // The object in a slot regardless of serial: for walking and saving the table only.
    T* SlotObject(std::size_t index) const {
        const Slot* slot = Find(index);
        return slot != nullptr ? slot->object : nullptr;
    }
    // Calls `visit(index, object)` for every filled slot, in index order, touching no page that
    // holds none.
    template <class Visit> void ForEachFilled(Visit visit) const {
        for (std::size_t page = 0; page < mPages.size(); ++page)
            if (mPages[page] != nullptr)
                for (std::size_t i = 0; i < kPageSize; ++i)
                    if (T* object = (*mPages[page])[i].object)
                        visit(page * kPageSize + i, object);
    }

private:
    static constexpr std::size_t kPageSize = 256;
    struct Slot {
        T* object = nullptr;
        GHandle handle = 0;
    };
    using Page = std::array<Slot, kPageSize>;

    const Slot* Find(std::size_t index) const {
        const std::size_t page = index / kPageSize;
        if (index >= mCount || page >= mPages.size() || mPages[page] == nullptr)
            return nullptr;
        return &(*mPages[page])[index % kPageSize];
    }
    Slot* Find(std::size_t index) {
        return const_cast<Slot*>(static_cast<const GHandleTable&>(*this).Find(index));
    }
    Slot& SlotAt(std::size_t index) {
        const std::size_t page = index / kPageSize;
        if (page >= mPages.size())
            mPages.resize(page + 1);
        if (mPages[page] == nullptr)
            mPages[page] = std::make_unique<Page>();
        return (*mPages[page])[index % kPageSize];
    }
    // The highest slot below the last one taken this way that nothing fills. Only called with
    // no freed slot waiting: every slot emptied since the restore has then been filled again, so
    // an empty slot below the mark is one the restore left free.
    std::size_t TakeUntaken() {
        std::size_t index = mUntakenBelow;
        do
            --index;
        while (SlotObject(index) != nullptr);
        mUntakenBelow = index;
        --mUntaken;
        return index;
    }

    std::vector<std::unique_ptr<Page>> mPages;
    std::size_t mCount = 0;
    std::vector<std::uint16_t> mFree;
    // The empty slots a restore left that Add has not handed out, all below mUntakenBelow.
    std::size_t mUntaken = 0;
    std::size_t mUntakenBelow = 0;
};
