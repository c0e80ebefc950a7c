// The engine's 8-bit bitmap methods.
#include "engine/core/ventrix.h"
#include "engine/display/bitmap8.h"

#include <cstdio>
#include <cstring>

// Null both when the table yields nothing for the handle and when the resource there is of another
// class.
GBitmap8* Ventrix::GetBitmap8(std::uint32_t bitmap) const {
    return dynamic_cast<GBitmap8*>(m_Bitmap8s.Get(bitmap));
}

// The handle shows that the bitmap is in the table, not that its pixels loaded: Load's outcome is
// not checked here.
std::uint32_t Ventrix::LoadBitmap8(const char* name, bool loadNow) {
    GResource* found =
        FindOrMake(m_Bitmap8s, name, [](const char* n) -> GResource* { return new GBitmap8(n); });
    if (!found)
        return 0;
    if (loadNow && !found->IsLoaded())
        found->Load();
    return m_Bitmap8s.GetHandle(found);
}

// A new bitmap enters the table only once it has loaded; one already there keeps its handle even
// if TryLoad fails.
std::uint32_t Ventrix::TryLoadBitmap8(const char* name) {
    int slot = -1;
    if (GResource* found = m_Bitmap8s.FindByName(name, &slot)) {
        if (auto* bitmap = dynamic_cast<GBitmap8*>(found))
            bitmap->TryLoad();
        return m_Bitmap8s.GetHandle(found);
    }
    auto* bitmap = new GBitmap8(name);
    if (!bitmap->TryLoad()) {
        delete bitmap;
        return 0;
    }
    // A slot reported by the failed search is filled first; while it is still -1, the bitmap is
    // appended.
    if (slot >= 0)
        m_Bitmap8s.SetAt(slot, bitmap);
    else
        m_Bitmap8s.Add(bitmap);
    return m_Bitmap8s.GetHandle(bitmap);
}

std::uint32_t Ventrix::CreateBitmap8(const char* name, int width, int height) {
    auto* bitmap = new GBitmap8(name);
    bitmap->Create(width, height);
    // Both unload methods below pass over a bitmap whose lock count is above zero.
    bitmap->Lock();
    return m_Bitmap8s.GetHandle(m_Bitmap8s.Add(bitmap));
}

std::uint8_t* Ventrix::LockBitmap8Pixels(std::uint32_t handle, int* stride) {
    GBitmap8* bitmap = GetBitmap8(handle);
    std::uint8_t* pixels = bitmap ? bitmap->LockPixels() : nullptr;
    // An unknown handle sets the stride to 0, so the caller never reads a stale value.
    if (stride)
        *stride = bitmap ? bitmap->GetStride() : 0;
    return pixels;
}

void Ventrix::UnlockBitmap8(std::uint32_t handle) {
    if (GBitmap8* bitmap = GetBitmap8(handle))
        bitmap->Unlock();
}

GSize Ventrix::GetBitmap8Size(std::uint32_t handle) {
    GBitmap8* bitmap = GetBitmap8(handle);
    return bitmap ? GSize(bitmap->GetWidth(), bitmap->GetHeight()) : GSize();
}

void Ventrix::UnloadBitmap8(std::uint32_t handle) {
    if (GBitmap8* bitmap = GetBitmap8(handle); bitmap && bitmap->GetLockCount() <= 0)
        bitmap->Unload();
}

// Returns the length written, not the full one: "stone" with length 4 gives "sto" and 3.
int Ventrix::GetBitmap8Name(std::uint32_t handle, char* buffer, int length) const {
    if (!buffer || length <= 0)
        return 0;
    buffer[0] = '\0';
    const GResource* bitmap = m_Bitmap8s.Get(handle);
    if (!bitmap)
        return 0;
    std::snprintf(buffer, static_cast<std::size_t>(length), "%s", bitmap->GetName());
    return static_cast<int>(std::strlen(buffer));
}

int Ventrix::GetBitmap8Pixel(std::uint32_t handle, int x, int y) {
    GBitmap8* bitmap = GetBitmap8(handle);
    // A 0 may be a pixel's value or mean that there is no such bitmap.
    return bitmap ? bitmap->GetPixel(x, y) : 0;
}

// Entries stay in the table, so the indexes hold throughout the loop.
void Ventrix::UnloadUnlockedBitmap8s() {
    for (int i = 0; i < m_Bitmap8s.GetCount(); ++i)
        if (auto* bitmap = dynamic_cast<GBitmap8*>(m_Bitmap8s.GetAt(i));
            bitmap && bitmap->GetLockCount() < 1)
            bitmap->Unload();
}
