#pragma once
// What the graphics bars ask of the display and the renderer and change in them: the display
// devices and sizes, video memory, gamma, incremental drawing, texture filtering, level of
// detail and shade modes. The engine's answers by default; tests put their own in place.
#include "engine/core/text_forms.h"

#include <string>
#include <utility>
#include <vector>

struct GDisplayDeviceChoice {
    GGuid mGuid;
    std::string mName;
};

class GraphicsBarGame {
public:
    virtual ~GraphicsBarGame() = default;

    // ---- the display ----
    virtual std::vector<GDisplayDeviceChoice> GetDevices();
    // -1 when the current device is not in the list.
    virtual int GetCurrentDevice();
    // Every size the display offers, in its order.
    virtual std::vector<std::pair<int, int>> GetScreenSizes();
    virtual std::pair<int, int> GetScreenSize();
    // 1, 2, 4, 8 or 16 (megabytes).
    virtual int GetVideoMemoryClass();
    virtual bool IsHardware3D();
    virtual bool HasGammaControl();
    virtual void RequestRestart();

    // ---- the renderer ----
    virtual bool OffersIncremental();
    virtual bool IsIncremental();
    // Applied and stored.
    virtual void SetIncremental(bool on);
    virtual float GetGamma();
    virtual void ApplyGamma(float gamma);
    virtual bool CanMipMap();
    virtual bool CanTrilinear();
    // Mip-mapping off sets the engine's no-mip-mapping switch.
    virtual void SetMipMapping(bool on);
    virtual void SetTrilinear(bool on);
    // The scene's textures are made again with the new filtering.
    virtual void RefreshTextures();
    // Animations made later, loaded ones and the walkers'.
    virtual void SetInterpolation(bool on);
    // Applied and stored (0 low, 1 medium, 2 high).
    virtual void SetSurfaceQuality(int quality);
    virtual float GetLod();
    virtual void SetLod(float lod);
    virtual void SetShadeModes(int model, int scene);
};

// The engine's answers, unless a test has put its own in place.
GraphicsBarGame& GetGraphicsBarGame();
// Null puts the engine's answers back.
void SetGraphicsBarGame(GraphicsBarGame* game);
