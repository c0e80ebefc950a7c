#pragma once
// The nested lock of the screen and depth surfaces for the software rasterizer, which draws
// straight into their pixels. Only the software renderer locks; other renderers only count.
void LockScreen();
void UnlockScreen();
// The pixels published while the screen is locked (null otherwise).
void* GetLockedScreenBits();
void* GetLockedDepthBits();
