// Script commands on the screens a scene puts over the game view: insets and their plates, the
// death screen and the end of the game.
#include "app/ui/interface_mgr.h"
#include "app/ui/layer_mgr.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/stage/inset.h"
#include "app/world/stage/plate.h"
#include "app/world/stage/stage.h"
#include "app/world/stage/stage_mgr.h"

#include <string>

namespace {
// Null when there is no stage manager yet or the manager has no stage, so callers need only one
// test.
Stage* CurrentStage() {
    const WorldRoots& roots = GetWorldRoots();
    return roots.stageMgr() != nullptr ? roots.stageMgr()->GetStage() : nullptr;
}

// Plates are looked up in the current inset only. No inset, a null name and an unknown plate all
// come back as null, which the commands report as 1.
Plate* InsetPlate(const char* name) {
    Inset* inset = GetCurrentInset();
    return inset != nullptr && name != nullptr ? inset->FindPlate(name) : nullptr;
}

LayerMgr* Layers() {
    return GetLayerMgr();
}
} // namespace

int Generics::ShowInset(const char* name) {
    Stage* stage = CurrentStage();
    if (stage == nullptr || name == nullptr || *name == '\0')
        return 1;
    // The stage answers true for success, while script commands return 0 for it, hence the swap.
    return stage->ShowInset(name) ? 0 : 1;
}

int Generics::HideInset() {
    Stage* stage = CurrentStage();
    return stage != nullptr && stage->HideInset() ? 0 : 1;
}

int Generics::ShowPlate(const char* name) {
    Plate* plate = InsetPlate(name);
    if (plate == nullptr)
        return 1;
    // A plate already showing is left alone and still counts as success, so a script may repeat
    // the command.
    if (!plate->IsVisible())
        plate->Show(true);
    return 0;
}

int Generics::HidePlate(const char* name) {
    Plate* plate = InsetPlate(name);
    if (plate == nullptr)
        return 1;
    if (plate->IsVisible())
        plate->Hide();
    return 0;
}

// The death screen sits over the game without pausing it.
int Generics::ShowDeathLayer() {
    LayerMgr* layers = Layers();
    if (layers == nullptr)
        return 1;
    // With the death layer already on top the command succeeds without opening it again.
    if (layers->IsLayerOnTop(kLayerDeath))
        return 0;
    return layers->OpenLayer(kLayerDeath, 0) ? 0 : 1;
}

int Generics::HideDeathLayer() {
    LayerMgr* layers = Layers();
    // Unlike a repeated show, hiding fails with 1 when the death layer is not on top, even if it
    // lies open beneath another layer.
    if (layers == nullptr || !layers->IsLayerOnTop(kLayerDeath))
        return 1;
    layers->CloseLayer(kLayerDeath);
    return 0;
}

// No check for an open layer here: each call asks the layer manager to open it, and its refusal
// becomes 1.
int Generics::FinishedScreen() {
    LayerMgr* layers = Layers();
    return layers != nullptr && layers->OpenLayer(kLayerFinished, 1) ? 0 : 1;
}
