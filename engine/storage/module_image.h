#pragma once
// Reads the headers of a module loaded in memory and finds the part of it that holds an
// address, so crash journals can say where a code address lies. On this system the parts are
// the module's loadable segments.

#include <cstddef>
#include <cstdint>
#include <vector>

struct ImageSection {
    uintptr_t mStart; // address in memory
    size_t mRawSize;  // bytes backed by the file
    uint32_t mFlags;  // 1 execute, 2 write, 4 read
};

class ModuleImage {
public:
    virtual ~ModuleImage() = default;

    // Where the module's headers lie in memory; supplied by each kind of module.
    virtual const void* LocateBase() const = 0;

    // Stores the base and reads the section table; true.
    bool SetBase(const void* address);
    const void* GetBase() const { return mBase; }
    const std::vector<ImageSection>& GetSectionTable() const { return mSections; }
    // The first section whose range (start to start + raw size, both ends included) holds
    // the address; null and index -1 when none does.
    const ImageSection* FindSectionContaining(const void* address, int& index) const;

private:
    const void* mBase = nullptr;
    std::vector<ImageSection> mSections;
};

// The program itself, or the loaded module that holds a given address.
class LoadedModuleImage : public ModuleImage {
public:
    explicit LoadedModuleImage(const void* addressInModule = nullptr);
    const void* LocateBase() const override;

private:
    const void* mAddress;
};
