#pragma once
// A one-texture holder for a private texture whose size follows its owner's (a face drawn into
// a model's texture, for instance). Asked for a size, it keeps its texture when the size is
// unchanged and otherwise replaces it with a fresh blank one named "#<counter>#". Its pixels
// are the owner's to draw: when the display's surfaces were lost or made anew since the
// texture was drawn, the holder makes the texture again (same handle) and says so, so that
// the owner draws it again.
#include "engine/core/rect.h"

#include <cstdint>

class GSurface;

class GAutoTexture {
public:
    GAutoTexture() = default;
    ~GAutoTexture() { Release(); }
    GAutoTexture(const GAutoTexture&) = delete;
    GAutoTexture& operator=(const GAutoTexture&) = delete;

    // The size is first adjusted by the texture size rule; a width or height of 0 or less only
    // releases. True when the held texture is new or made again: its pixels are blank.
    bool SetSize(int width, int height);
    // Unlocks the held texture and deletes it from the texture table, unless another holder
    // still locks it (two faces on one model share their face texture).
    void Release();
    // Releases, then holds the given texture (made or loaded by the owner under a name of its
    // own), taking over its lock.
    void Attach(std::uint32_t handle);
    std::uint32_t GetHandle() const { return mHandle; }
    // The top level's surface, null when none is held.
    GSurface* GetSurface() const;
    // After drawing into the surface: the lower levels are made again before they are used.
    void MarkChanged();

    // The counter of generated names (not saved with games).
    static int GetCounter();
    static void SetCounter(int value);

private:
    std::uint32_t mHandle = 0;
    unsigned mRestoreCount = 0;
};
