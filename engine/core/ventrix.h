#pragma once
// The engine object: exactly one exists while the program runs. The game derives its own
// engine object from it and fills in the pure operations. It owns the engine clock with
// freezing, the frame step, the notification queue, the window-message hooks and the engine's
// error and log files.
#include "engine/core/notify.h"
#include "engine/core/notify_queue.h"
#include "engine/core/rect.h"
#include "engine/core/report_files.h"
#include "engine/core/resource_table.h"
#include "engine/core/text_forms.h"
#include "engine/core/vector3.h"
#include "platform/os/types.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GAnimation;
class GBitmap8;
class GDiscService;
class GEngineCamera;
class GFileMgr;
class GModel;
class GMorph;
class GPauseCookie;
class GPersistProgressStep;
class GPersistState;
class GRegion;
class GResource;
class GSoundMgr;
class GSprite;
struct GBlend;
struct GBlitFx;

// A window-message hook: returns true when it handled the message; *result is then what the
// window procedure answers (it starts at 0 for each hook).
using GWindowHookFunction = bool (*)(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                                     plat::LPARAM lParam, void* context, plat::LRESULT* result);

struct GWindowHook {
    GWindowHookFunction m_Function = nullptr;
    void* m_Context = nullptr;
    int m_Priority = 0;
};

// The display settings record (36 bytes); the display set-up gives the fields meaning.
struct GDisplayMode {
    std::int32_t mRendererKind = 0;
    std::int32_t mWidth = 640;
    std::int32_t mHeight = 480;
    std::int32_t mFullScreen = 1;
    // The chosen 3D device (all zero: none).
    GGuid mRasterizerGuid;
    std::int32_t mMonitor = 0;
};
static_assert(sizeof(GDisplayMode) == 36);

// A creator of models or animations of one type id.
struct GResourceFactory {
    int m_TypeId = -1;
    GResource* (*m_Function)(const char* name, int typeId, int flags, void* userData) = nullptr;
    void* m_UserData = nullptr;
};

struct GResourceFactoryList {
    std::vector<GResourceFactory> m_Factories;
    // Used for type id -1 when set.
    bool m_UseDefaultType = false;
    int m_DefaultType = -1;
};

// Shadow kinds of m_ShadowType, and their names in saves.
enum : int { kShadowNone = 0, kShadowBlobby = 1, kShadowModel = 2 };

class Ventrix : public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()

public:
    static constexpr int kRealTimeBase = 43200000; // real time starts at twelve hours
    static constexpr std::size_t kMaxPath = 260;

    Ventrix();
    ~Ventrix() override;

    // ---- virtual operations, in the engine's order ----
    virtual void UpdateAnimations(int elapsedMs);
    virtual int PurgeOldAnimations(int maxAgeFrames);
    virtual void LogErrorV(const char* format, va_list args);
    virtual void LogV(const char* format, va_list args);
    virtual int GetRealTime();
    virtual int GetGameTime();
    virtual int GetTime();
    virtual void OnInit() {}
    virtual void Reserved() = 0;
    virtual void OnChar(plat::WPARAM wParam, plat::LPARAM lParam) = 0;
    virtual void OnPause() = 0;
    virtual void Redraw() = 0;
    virtual void OnStartup() = 0;
    virtual void LoadDisplaySettings() = 0;
    virtual void OnKeyDown(plat::WPARAM wParam, plat::LPARAM lParam) = 0;
    virtual void OnKeyUp(plat::WPARAM wParam, plat::LPARAM lParam) = 0;
    virtual void OnLButtonDown(GPoint point) = 0;
    virtual void OnLButtonUp(GPoint point) = 0;
    virtual void OnMButtonDown(GPoint point) = 0;
    virtual void OnMButtonUp(GPoint point) = 0;
    virtual void OnMouseMove(GPoint point) = 0;
    virtual void OnAppDeactivate() = 0;
    virtual void OnFinalShutdown() = 0;
    virtual void OnPreInit() = 0;
    virtual void OnRButtonDown(GPoint point) = 0;
    virtual void OnRButtonUp(GPoint point) = 0;
    virtual void OnAppActivate() = 0;
    virtual void OnShutdown() = 0;
    virtual bool OnSysChar(plat::WPARAM wParam, plat::LPARAM lParam) = 0;
    virtual bool OnSysKeyDown(plat::WPARAM wParam, plat::LPARAM lParam) = 0;
    virtual bool OnSysKeyUp(plat::WPARAM wParam, plat::LPARAM lParam) = 0;
    virtual void OnResume() = 0;
    virtual void OnFrame(int gameTime) = 0;
    virtual void FatalError(const char* text);
    virtual int MessageBox(const char* text, const char* caption, unsigned type);
    virtual void OutOfMemory();
    virtual int PreTranslateMessage(plat::UINT message, plat::WPARAM wParam, plat::LPARAM lParam);
    virtual void OnRenderStateChanged() {}
    virtual void ReleaseResources();
    // Deletes every morph (leaving empty slots) and stops every animation.
    void DeleteMorphsAndStopAnimations();

    // ---- life cycle ----
    // Stores the window, instance and command line, creates the sound manager, sets up the
    // display, runs the game's pre-init and start-up, runs one pump step and marks the engine
    // ready. Returns the pump step's result (true when a quit was seen).
    bool Init(plat::HWND window, plat::HINSTANCE instance, const char* commandLine);
    void Shutdown();
    void Activate();
    void Deactivate(bool flipToGdi);

    // ---- clock ----
    void FreezeTime();
    void ThawTime();
    void SkipTime(int ms);
    bool IsFrozen() const { return m_FreezeCount > 0; }

    // ---- frame ----
    void Step();
    bool RestoreLostSurfaces(bool force);
    // Render levels: the 3D renderer opens one around each scene it draws and closes it again;
    // a fatal error closes every level still open, so that its message box can be seen.
    void BeginRender() { ++m_RenderNesting; }
    void EndRender();
    void UpdateWindowRects();
    void OnPaint(const GRect& rect);
    // Counts a frame for the frame-rate text and shows the text: as the window title in a
    // window (the result is then empty), on the screen in full screen (the area it covers).
    GRect UpdateFrameRateText();
    // The same, drawn in white at the screen's corner in full screen (defined with the display
    // code); the area it covers, empty in a window.
    GRect DrawFrameRate();
    // Counts a frame and answers the frame-rate line.
    std::string SampleFrameRate();
    // A deactivation counted while the window is in fact active (it was deactivated during the
    // start) is undone.
    void CheckActivation();
    // Whether the pump may run a frame now (the display's readiness test).
    bool IsDisplayReady() const;

    // ---- display and screen (defined with the display code, engine/display) ----
    // Start-up of the display: render settings, the device set-up, save surfaces, screen
    // sprites, the first viewport clear and the z-buffer save test.
    void InitDisplay();
    // Driver and rasterizer choice, display mode and window, then surfaces, pixel formats and
    // the 3D device.
    void SetupDirectX();
    void ReleaseDirectX();
    void CreateSaveSurfaces();
    void ShutdownDisplay();
    // Takes the display down and builds it again from the (reloaded) display settings.
    void RecreateDisplay();
    void Present();
    // 0xRRGGBB; null rectangles fill the whole screen surface.
    void FillScreenRects(std::uint32_t color, const GRect* rects, int count);
    int GetScreenBufferCount() const;
    GRect GetViewportRect() const;
    void SetViewportRect(const GRect& rect, float a, float b, float c, bool rebuild);
    void ClearViewport(std::uint32_t color, bool clearColor, bool clearDepth);
    void SaveViewport();
    void RestoreViewportRects(const GRegion& region);
    void RestoreDepthRects(const GRegion& region);
    void SetLightPos(const GVector3& position) { m_LightPos = position; }
    void SetShadowType(int type, std::uint32_t texture);
    void SetListener(const GVector3& position, float a, float b);
    // Text in the built-in font on a sprite (0x00BBGGRR colours; background 0xFF00FF leaves
    // the background as it is); the rectangle covered.
    GRect DrawSpriteText(std::uint32_t sprite, const char* text, GPoint point,
                         std::uint32_t textColor, std::uint32_t backColor);

    // ---- sprites, 8-bit bitmaps and surface memory (defined with the display code) ----
    // Handles whose serial no longer matches their slot name nothing: lookups give null and
    // operations on them do nothing.
    std::uint32_t LoadSprite(const char* name, bool loadNow, int format);
    std::uint32_t TryLoadSprite(const char* name, int format);
    std::uint32_t CreateSprite(const char* name, int width, int height, int format);
    bool BlitSprite(std::uint32_t dest, std::uint32_t source, GPoint point, const GRect* sourceRect,
                    const GBlitFx* fx);
    // The texture's top level onto the sprite; false for a stale handle on either side.
    bool BlitTextureToSprite(std::uint32_t dest, std::uint32_t texture, GPoint point,
                             const GRect* sourceRect, const GBlitFx* fx);
    void LockSprite(std::uint32_t sprite);
    void UnlockSprite(std::uint32_t sprite);
    void UnlockSpriteByName(const char* name);
    GSize GetSpriteSize(std::uint32_t sprite);
    void SetSpriteTransparent(std::uint32_t sprite, bool on);
    void SetSpriteHitTestTransparent(std::uint32_t sprite, bool on);
    void UnloadSprite(std::uint32_t sprite);
    GSprite* GetSprite(std::uint32_t sprite) const;
    bool HitTestSprite(std::uint32_t sprite, GPoint point);
    std::uint16_t* LockSpritePixels(std::uint32_t sprite, int* pitch);
    void UnlockSpritePixels(std::uint32_t sprite);
    bool SaveSpriteImage(std::uint32_t sprite, const char* fileName);
    void ResizeSprite(std::uint32_t sprite, GSize size, bool force);
    // Bounded copy of the name; answers its length (0 for no sprite).
    int GetSpriteName(std::uint32_t sprite, char* buffer, int length) const;
    std::uint32_t GetSpritePixel(std::uint32_t sprite, int x, int y);
    void UnloadUnlockedSprites();
    void ReloadSprites();
    bool FillSprite(std::uint32_t sprite, std::uint32_t color, const GRect* rect, float opacity);
    bool FillSpriteBlend(std::uint32_t sprite, std::uint32_t color, const GRect* rect,
                         const GBlend* blend);
    std::uint32_t LoadBitmap8(const char* name, bool loadNow);
    std::uint32_t TryLoadBitmap8(const char* name);
    std::uint32_t CreateBitmap8(const char* name, int width, int height);
    std::uint8_t* LockBitmap8Pixels(std::uint32_t bitmap, int* stride);
    void UnlockBitmap8(std::uint32_t bitmap);
    GSize GetBitmap8Size(std::uint32_t bitmap);
    void UnloadBitmap8(std::uint32_t bitmap);
    GBitmap8* GetBitmap8(std::uint32_t bitmap) const;
    int GetBitmap8Name(std::uint32_t bitmap, char* buffer, int length) const;
    int GetBitmap8Pixel(std::uint32_t bitmap, int x, int y);
    void UnloadUnlockedBitmap8s();
    // Values from 1 to 999,999 become 1,000,000; 0 sets no budget. Enforces it at once.
    void SetSurfaceBudget(std::uint32_t bytes);
    // Unloads unlocked sprites and textures, least recently used first, until the surface
    // memory is within the budget; true when anything was unloaded.
    bool EnforceSurfaceBudget();
    // The table of loaded sprites and textures with their sizes, locks and ages.
    std::string DumpSurfaceUsage();
    // The same table written to the log a line at a time: a longer entry would be cut short.
    void LogSurfaceUsage();

    // ---- notifications ----
    void PostNotify(const GNotification& n) { m_NotifyQueue.Post(n); }
    void SendNotify(const GNotification& n) {
        if (n.IsValid())
            n.DeliverNow();
    }
    void CancelNotify(const GNotification& n) { m_NotifyQueue.Cancel(n); }
    void DeliverNotifications() { m_NotifyQueue.Deliver(); }

    // ---- memory and the resource cache ----
    // Unloads the least recently used unlocked resources of the scene, model, animation
    // and 8-bit bitmap tables until the bytes in use are at most the target; true when
    // anything was unloaded.
    bool PurgeCache(std::size_t targetInUse);
    // The same for the surface memory, over the sprite and texture tables.
    bool PurgeSurfaces(std::size_t targetInUse);
    void UnloadCacheUsedBetween(int firstFrame, int lastFrame);
    void UnloadSurfacesUsedBetween(int firstFrame, int lastFrame);
    void SetMemoryBudget(std::int64_t maxBytes, int surfacePercent, int cachePercent);
    // The surface bytes in use (counted by the surface layer) and 0.
    std::pair<std::size_t, std::size_t> GetSurfaceMemory() const;

    // ---- model and animation creators ----
    void AddModelFactory(int typeId, decltype(GResourceFactory::m_Function) function,
                         void* userData);
    void AddAnimationFactory(int typeId, decltype(GResourceFactory::m_Function) function,
                             void* userData);
    // Type id -1 means none (the default type when the list says so). The first creator of the
    // type makes the resource; without one, or when it makes nothing, a plain resource of the
    // kind is made. The resource keeps the type id it was asked for.
    GModel* CreateModel(const char* name, int typeId, int flags);
    GAnimation* CreateAnimation(const char* name, int typeId, int flags);
    // The resource of that name in the table; when there is none, the one `make` makes, entered
    // in the first empty slot or at the end. Null when nothing could be made.
    static GResource* FindOrMake(GResourceTable& table, const char* name,
                                 const std::function<GResource*(const char* name)>& make);
    // The handle of the model (animation) of that name, made through the creator of that type
    // when the table has none, and loaded when asked; 0 when nothing could be made.
    std::uint32_t LoadModel(const char* name, int creator, bool loadNow);
    std::uint32_t LoadAnimation(const char* name, int creator, bool loadNow);
    // Calls OnResourcesLoaded on every resource of the seven tables; the game adds its own
    // work and forwards here.
    virtual void ResourcesLoaded(int value);

    // ---- persistence (defined with the persistence streams, engine/storage) ----
    static bool PersistMembers(void* object, GPersistState& state, int version);
    // The resource tables as class sections "Ventrix <kind>"; with no progress step nothing is
    // transferred. Answers the number of locked models, animations and scenes.
    int PersistResources(GPersistState& state, GPersistProgressStep* progress);
    int CountResources(GPersistState& state) { return PersistResources(state, nullptr); }
    void PersistEngine(GPersistState& state, GPersistProgressStep& progress);

    // ---- pauses ----
    // Pauses (or stops) the running animations and the playing sounds into the cookie;
    // ResumeAnimations restarts exactly those. Both do nothing for a null cookie.
    void PauseAnimations(GPauseCookie* cookie);
    void ResumeAnimations(GPauseCookie* cookie);

    // ---- window-message hooks ----
    void AddWindowHook(GWindowHookFunction function, void* context, bool insertBeforeEqual,
                       int priority);
    void RemoveWindowHook(GWindowHookFunction function, void* context);
    // Offers the message to the hooks in order; true when one handled it.
    bool CallWindowHooks(plat::HWND window, plat::UINT message, plat::WPARAM wParam,
                         plat::LPARAM lParam, plat::LRESULT* result);

    // ---- reports ----
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int ShowMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetErrorFile(const char* path);
    void SetLogFile(const char* path);
    // The fatal error "Error opening <path>".
    void ReportOpenError(const char* path);
    // "Error reading %s" with the path as the current file manager finds it, else as given.
    // Defined with the file code (engine/storage/ventrix_files.cpp).
    void ReportReadError(const char* path);
    // Makes the manager the current file manager (gFileMgr). Defined with the file code.
    void SetFileMgr(GFileMgr* fileMgr);
    // Called when a resource file is missing and the "default" file is used instead; the
    // engine itself keeps no record of it.
    void NoteMissingResource(const char*, const char*) {}

    // ---- state (named as the engine's other parts read them) ----
    plat::HINSTANCE m_Instance = nullptr;
    plat::HWND m_Window = nullptr;
    std::string m_CommandLine;
    GRect m_WindowRect;
    GRect m_MouseRect;
    GPoint m_ClientOrigin;
    GPoint m_MouseOffset;
    bool m_InFatalError = false;
    int m_Inactive = 0;
    int m_FreezeCount = 0;
    int m_PageFlipping = 0;
    int m_BackBufferCount = 0;
    bool m_SoftwareRenderer = false;
    bool m_HardwareScene = false;
    unsigned m_DisplayFlags = 0;
    GDisplayMode m_DisplayMode;
    bool m_Ready = false;
    std::uint32_t m_StartTime = 0;
    std::unique_ptr<GSoundMgr> m_SoundMgr;
    // The disc manager, made by Init when the file side installed a maker.
    std::unique_ptr<GDiscService> m_CDMgr;
    // The resource tables; each owns its entries (models hold GModel, animations
    // GAnimation, morphs GMorph).
    GOwningResourceTable m_Sprites{20};
    GOwningResourceTable m_Textures{20};
    GOwningResourceTable m_Bitmap8s{20};
    GOwningResourceTable m_Models{20};
    GOwningResourceTable m_Animations{20};
    GOwningResourceTable m_Morphs{20};
    GOwningResourceTable m_Scenes{20};
    std::unique_ptr<GPauseCookie> m_PauseCookie;
    std::uint32_t m_HeapLimit = 0;
    std::uint32_t m_SurfaceBudget = 0;
    // The software renderer's surface-cache share; the renderer reads it.
    std::uint32_t m_SurfaceCacheBudget = 0;
    int m_FrameRate = 67;
    // The frame-rate line is drawn every frame.
    bool m_ShowFrameRate = false;
    GNotifyQueue m_NotifyQueue;
    unsigned m_DebugCategories = 0x40004;
    std::string m_ErrorFile = "c:\\error.txt";
    std::string m_LogFile = "c:\\log.txt";
    // The files the run's error and log lines and report streams write to; closed with the
    // engine.
    ReportFiles m_ReportFiles;
    bool m_UsedDefaultRes = false;
    int m_LastLocalUpdateTime = 0;
    int m_TimeOffset = kRealTimeBase;
    int m_TimeFreezeTime = 0;
    bool m_GammaActive = false;
    int m_RenderNesting = 0;
    std::list<GWindowHook> m_WindowHooks;
    GResourceFactoryList m_AnimationFactories;
    GResourceFactoryList m_ModelFactories;
    GPoint m_ViewportOrigin;
    GVector3 m_LightPos{10.0f, 10.0f, 10.0f};
    GVector3 m_ShadowLightPos{10.0f, 10.0f, 10.0f};
    int m_ShadowType = kShadowNone;
    std::uint32_t m_ShadowTex = 0; // texture handle
    // The 3D camera (the rendering code makes it on first use).
    std::unique_ptr<GEngineCamera> m_Camera;

private:
    void WriteLine(const std::string& path, const char* format, va_list args);
    // The display device's part of start-up and shut-down, and its switch to a surface a
    // message box can show on.
    bool SetUpDisplay();
    void ShutDownDisplay();
    void FlipToGdi();
};

// The one engine object, or null: set by its construction, cleared by its destruction.
Ventrix* GetEngine();

// Set while the last-resort handler reports; the fatal path then returns instead of throwing.
extern bool gReportingUnhandled;

// Surface bytes in use, counted by the surface layer.
std::size_t GetSurfaceBytesInUse();
void AddSurfaceBytesInUse(std::int64_t delta);

// Bit of m_DebugCategories that enables the log file.
constexpr unsigned kDebugEnableLogs = 0x800;
