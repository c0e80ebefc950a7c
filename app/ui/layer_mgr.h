#pragma once
// Owns the concrete layers, one per layer type, made on first request, and opens, closes and
// finds them by type.
#include "engine/core/event_handler.h"
#include "engine/core/runtime_class.h"

#include <memory>

class CaptionMgr;
class GPersistState;
class Layer;

enum LayerType : int {
    kLayerCloseUp = 0,
    kLayerConfigControls = 1,
    kLayerConfirmQuit = 2,
    kLayerFingerprint = 3,
    kLayerGameHelp = 4,
    kLayerInset = 5,
    kLayerInventory = 6,
    kLayerLSR = 7,
    kLayerModalMessage = 8,
    kLayerMovie = 9,
    kLayerPause = 10,
    kLayerScene = 11,
    kLayerTimeBlock = 12,
    kLayerTitle = 13,
    kLayerDeath = 14,
    kLayerFinished = 15,
    kLayerTypeCount = 16,
};

// What the manager makes and cannot name itself: the game's layers, the caption manager and the
// options bar the screens pop up. The screens fill it at start-up; without them the manager
// makes nothing, as for a type it does not know.
struct LayerFactory {
    // A new layer of the type; null for a type without a layer.
    Layer* (*makeLayer)(int type) = nullptr;
    // A new caption manager, kept for the whole run (a load finds it again by its serial).
    CaptionMgr* (*makeCaptionMgr)() = nullptr;
    void (*deleteCaptionMgr)(CaptionMgr* captions) = nullptr;
    // Writes and reads the pointer to the caption manager (a save names it by its serial).
    bool (*persistCaptionMgr)(GPersistState& s, const char* name, CaptionMgr*& captions) = nullptr;
    // The options bar, null when one exists already.
    EventHandler* (*makeOptionsBar)() = nullptr;
    // Takes the bar and the status line off the screens, before a layer goes.
    void (*prepareOptionsBarForSave)(EventHandler* bar) = nullptr;
};

void SetLayerFactory(const LayerFactory& factory);
const LayerFactory& GetLayerFactory();

// The name of a layer type ("CloseUp" ... "Finished"); null outside 0..15.
const char* LayerTypeName(int type);

class LayerMgr {
    G_DECLARE_RUNTIME_CLASS()
    LayerMgr();
    ~LayerMgr();
    LayerMgr(const LayerMgr&) = delete;
    LayerMgr& operator=(const LayerMgr&) = delete;
    // The layers by type, then the caption manager: a load gives the manager the saved layers
    // in place of its own.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    // Null for a type outside 0..15, and for an empty slot without create.
    Layer* GetLayer(int type, bool create);
    bool OpenLayer(int type, int pauseMode);
    void CloseLayer(int type);
    void CloseLayerNoResume(int type);
    bool HasLayer(int type) const;
    bool IsLayerOnTop(int type) const;
    bool IsLayerInStack(int type) const;
    // 0..15, 16 for the caption manager, -1 otherwise.
    int GetLayerType(const Layer* layer) const;
    int GetCurrentLayerType() const;
    void PopToLayer(int type);
    void DeleteTitleLayer();
    CaptionMgr* GetCaptionMgr();

    Layer* mLayers[kLayerTypeCount] = {};
    CaptionMgr* mCaptionMgr = nullptr;

private:
    static bool PersistLayers(GPersistState& state, LayerMgr& manager, int version);

    // The options bar the screens pop up, made with the manager and deleted with it.
    std::unique_ptr<EventHandler> mRCBarPopper;
};
