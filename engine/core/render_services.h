#pragma once
// What the engine object needs of the 3D rendering side: the per-frame hooks of animations,
// morphs and models, which live in the engine's resource tables. The rendering subsystem
// derives its real classes from these.
#include "engine/core/resource.h"

#include <cstddef>

// Animation state flags the engine reads.
enum : int {
    kAnimFlagStopped = 0x1,
    kAnimFlagPlaying = 0x4,
    kAnimFlagPaused = 0x20,
};

class GAnimation : public GResource {
public:
    explicit GAnimation(const char* name) : GResource(name) {}
    const char* GetTypeName() const override { return "animation"; }
    virtual void Update(int elapsedMs, int reserved) = 0;
    virtual void Stop(int a, int b) = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Whether the animation holds track data that unloading would free.
    virtual bool HasTrackData() const { return true; }
    // Advanced by the engine only while playing and neither stopped nor paused.
    bool IsRunning() const {
        return (m_Flags & kAnimFlagPlaying) && !(m_Flags & (kAnimFlagStopped | kAnimFlagPaused));
    }

    int m_Flags = 0;
    int m_TypeId = -1; // the creator type it was made with, -1 for none
};

class GMorph : public GResource {
public:
    explicit GMorph(const char* name) : GResource(name) {}
    const char* GetTypeName() const override { return "morph"; }
    virtual void Update(int elapsedMs) = 0;
    virtual int GetCurrentStep() const = 0;
    virtual int GetStepCount() const = 0;
};

class GModel : public GResource {
public:
    explicit GModel(const char* name) : GResource(name) {}
    const char* GetTypeName() const override { return "model"; }
    virtual void Tick() = 0;

    int m_TypeId = -1; // the creator type it was made with, -1 for none
};

// The engine's 3D camera, made by the rendering code the first time something asks for it; the
// engine object owns it.
class GEngineCamera {
public:
    virtual ~GEngineCamera() = default;
    // The view the camera renders into: its size in pixels and three values (near, far and
    // field of view; 0 for the camera's default). A view without width or height is refused.
    virtual bool SetViewSize(int width, int height, float a, float b, float c) = 0;
    virtual void GetViewSize(int* width, int* height, float* a, float* b, float* c) const = 0;
};

class GRuntimeClass;

// How the engine saves its camera: the camera's class record and the casts between the
// engine's view of the camera and the object that record knows. The rendering code fills it
// in; until then a save holds no camera and a load keeps the camera there is.
struct GEngineCameraClass {
    GRuntimeClass* runtimeClass = nullptr;
    // Makes the camera the display start-up gives the engine.
    GEngineCamera* (*make)() = nullptr;
    void* (*toObject)(GEngineCamera* camera) = nullptr;
    GEngineCamera* (*fromObject)(void* object) = nullptr;
};

GEngineCameraClass& EngineCameraClass();

// Makers of the plain resource of each kind, filled in by the display and rendering code:
// the engine makes resources of these kinds by name when a save names them, and models and
// animations whose type has no creator. A kind without a maker cannot be made.
struct GResourceKindMakers {
    using Maker = GResource* (*)(const char* name);
    Maker sprite = nullptr;
    Maker texture = nullptr;
    Maker bitmap8 = nullptr;
    Maker model = nullptr;
    Maker animation = nullptr;
    Maker hardwareScene = nullptr;
    Maker softwareScene = nullptr;
};

GResourceKindMakers& ResourceKindMakers();

// What the display set-up and teardown ask of the renderer that draws the scenes. With a 3D
// device (once its viewport is current) the hardware scene reserves its buffers; with the
// software rasterizer the rasterizer reserves its buffers and builds its colour tables for the
// screen's pixel format at gamma 1. Teardown frees what the set-up's renderer holds. The
// renderer fills these in; each may be left empty.
struct GSceneRendererHooks {
    void (*hardwareStartup)() = nullptr;
    void (*hardwareShutdown)() = nullptr;
    void (*softwareStartup)() = nullptr;
    void (*softwareShutdown)() = nullptr;
    // Give back what a large scene grew the renderer's buffers to, keeping the usual sizes:
    // the game asks when its scene view goes.
    void (*hardwareTrim)() = nullptr;
    void (*softwareTrim)() = nullptr;
    // The software scenes' share of the memory budget (bytes), from `SetMemoryBudget`.
    void (*setSurfaceCacheBudget)(std::size_t bytes) = nullptr;
    // Ends every render level the renderer has open (a fatal error ends the frame).
    void (*closeRenderLevels)() = nullptr;
    // Sets the render settings' present gamma again (forced): restored screen surfaces come
    // back with the display's own ramp, or colour tables that no longer match it.
    void (*reapplyGamma)() = nullptr;
    // This frame's counts for the frame-rate line: the triangles the renderer drew and was
    // given, and the software scenes' surfaces built and surface-cache bytes in use.
    void (*triangleCounts)(int* drawn, int* submitted) = nullptr;
    void (*surfaceCounts)(int* built, int* cacheUse) = nullptr;
};

GSceneRendererHooks& SceneRendererHooks();
