/*
 * Keeps a module's base address with a list of its segments, and searches that list for the one
 * holding an address.
 */
#include "engine/storage/module_image.h"

#include "platform/os/module_image.h"

bool ModuleImage::SetBase(const void* address) {
    mBase = address;
    // Cleared first, so a failed read leaves an empty table rather than the previous module's
    // sections.
    mSections.clear();
    std::vector<plat::ImageSegment> segments;
    if (plat::ReadImageSegments(address, segments))
        for (const plat::ImageSegment& s : segments)
            mSections.push_back({s.start, s.fileSize, s.flags});
    return true;
}

const ImageSection* ModuleImage::FindSectionContaining(const void* address, int& index) const {
    auto at = reinterpret_cast<uintptr_t>(address);
    for (size_t i = 0; i < mSections.size(); ++i) {
        const ImageSection& s = mSections[i];
        // Testing the start first keeps the unsigned subtraction from wrapping.
        if (at >= s.mStart && at - s.mStart <= s.mRawSize) {
            index = static_cast<int>(i);
            return &s;
        }
    }
    index = -1;
    return nullptr;
}

LoadedModuleImage::LoadedModuleImage(const void* addressInModule) : mAddress(addressInModule) {
    // mAddress is already set here, and LocateBase depends on it.
    SetBase(LocateBase());
}

const void* LoadedModuleImage::LocateBase() const {
    return mAddress ? plat::ModuleImageBase(mAddress) : plat::ProgramImageBase();
}
