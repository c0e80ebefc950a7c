#pragma once
// Handles name objects that may go away: the low 16 bits index a slot table, the high 16 bits
// carry the serial the object was given. A slot is only ever reached through a handle whose
// serial matches, so a handle kept past its object's life is refused, not misdirected.
#include <cstddef>
#include <cstdint>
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
// table never shrinks. At most 0x10000 slots exist: beyond that Add answers 0.
template <class T> class GHandleTable {
public:
    static constexpr std::size_t kMaxSlots = 0x10000;

    GHandle Add(T* object, std::uint16_t serial) {
        std::size_t index;
        if (!mFree.empty()) {
            index = mFree.back();
            mFree.pop_back();
        } else {
            if (mSlots.size() >= kMaxSlots)
                return 0;
            index = mSlots.size();
            mSlots.push_back({});
        }
        const GHandle handle = MakeHandle(static_cast<std::uint16_t>(index), serial);
        mSlots[index] = {object, handle};
        return handle;
    }

    // Empties the slot only when it still holds this object under this handle, so a stale or
    // forged handle cannot free another object's slot or push an index twice.
    bool Remove(GHandle handle, const T* object) {
        const std::size_t index = HandleIndex(handle);
        if (handle == 0 || index >= mSlots.size())
            return false;
        Slot& slot = mSlots[index];
        if (slot.object != object || slot.handle != handle)
            return false;
        slot = {};
        mFree.push_back(static_cast<std::uint16_t>(index));
        return true;
    }

    T* Get(GHandle handle) const {
        const std::size_t index = HandleIndex(handle);
        if (handle == 0 || index >= mSlots.size())
            return nullptr;
        const Slot& slot = mSlots[index];
        return slot.handle == handle ? slot.object : nullptr;
    }
    bool IsValid(GHandle handle) const { return Get(handle) != nullptr; }

    // Puts back a table as a save described it: slot i holds entries[i] under its handle, and
    // every empty slot is free, pushed in ascending order so the highest is reused first. An
    // entry whose handle does not name its own slot, or that is already placed, is left out:
    // a slot must only ever be reached through a handle that names it.
    void Restore(const std::vector<std::pair<T*, GHandle>>& entries) {
        const std::size_t count = entries.size() < kMaxSlots ? entries.size() : kMaxSlots;
        mSlots.assign(count, Slot{});
        mFree.clear();
        std::unordered_set<const T*> placed;
        for (std::size_t i = 0; i < count; ++i) {
            const auto& [object, handle] = entries[i];
            if (object != nullptr && handle != 0 && HandleIndex(handle) == i &&
                placed.insert(object).second)
                mSlots[i] = {object, handle};
        }
        for (std::size_t i = 0; i < count; ++i)
            if (mSlots[i].object == nullptr)
                mFree.push_back(static_cast<std::uint16_t>(i));
    }

    std::size_t SlotCount() const { return mSlots.size(); }
    std::size_t FreeCount() const { return mFree.size(); }
    // The object in a slot regardless of serial: for walking and saving the table only.
    T* SlotObject(std::size_t index) const {
        return index < mSlots.size() ? mSlots[index].object : nullptr;
    }

private:
    struct Slot {
        T* object = nullptr;
        GHandle handle = 0;
    };
    std::vector<Slot> mSlots;
    std::vector<std::uint16_t> mFree;
};
