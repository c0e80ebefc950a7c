#pragma once
// The serial ids of one class's live instances, each to its address: an open-addressed table
// probed in a line, without a node or an allocation per entry. Every registered object is
// entered once when made and taken out once when deleted, so both are a hash and a probe or
// two; a lookup by serial (a load resolving its pointers) is the same.

#include <cstddef>
#include <cstdint>
#include <vector>

class GSerialIndex {
public:
    // Enters the serial, or points a serial already there at the new address.
    void Insert(int serial, const void* address);
    // Takes the serial out when it names this address; otherwise nothing changes.
    void Erase(int serial, const void* address);
    // The serial's address, or null.
    const void* Find(int serial) const;
    std::size_t Size() const { return mCount; }
    // Empties the index and gives its memory back.
    void Clear();

private:
    struct Slot {
        int serial = 0;
        bool used = false;
        const void* address = nullptr;
    };
    std::size_t Home(int serial) const;
    std::size_t Locate(int serial) const; // the slot holding the serial, or mSlots.size()
    void Grow();

    std::vector<Slot> mSlots; // a power of two in size, at most half full
    std::size_t mCount = 0;
    int mShift = 28; // 32 less the bits of the table's index (set by Grow)
};
