// Script commands on the current scene's models, props and geometry: adding models, actors and
// positions at run time, showing and hiding, hit tests, shadows and lighting, the props'
// autoscripts, and swapping the scene's geometry. Without a scene each of them goes on at once.
#include "app/actions/noun_table.h"
#include "app/anim/anim_gas_prop.h"
#include "app/anim/animator.h"
#include "app/anim/game_model.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/scene_data.h"
#include "app/world/stage/sif_lines.h"
#include "engine/core/ventrix.h"
#include "engine/render/anim_ops.h"
#include "engine/render/model_ops.h"
#include "engine/render/scene_ops.h"

#include <string>

namespace {
// Looked up afresh on every call, so no command holds a scene's data across a change of scene.
// Null covers both no scene and a scene without data, and callers test for that one value.
SceneData* CurrentSceneData() {
    return Scene::mpCurrentScene != nullptr ? Scene::mpCurrentScene->mpSceneData : nullptr;
}

// Finds models, props and actors that the scene data lists, whether or not they have an engine
// model. A null name or a missing scene gives null, so callers need a single test.
ModelObject* FindObject(const char* name) {
    SceneData* data = CurrentSceneData();
    return data != nullptr && name != nullptr ? data->FindModel(name) : nullptr;
}

// The object's own engine model, when it has one.
render::GModelHandle EngineModel(const char* name) {
    ModelObject* object = FindObject(name);
    // 0 stands for an unknown name as well as for an object without an engine model;
    // ShowEngineModel and IsModelVisible both treat it as nothing to act on.
    return object != nullptr && object->HasEngineModel() ? object->mHandle : 0;
}

// The scene's autoscript prop of the model name; scripts name props by their models.
AnimGasProp* FindProp(const char* model) {
    SceneData* data = CurrentSceneData();
    if (data == nullptr || model == nullptr)
        return nullptr;
    // The cast gives null for a missing prop and also for one of another kind, so the prop
    // commands fail with 1 in both cases.
    return dynamic_cast<AnimGasProp*>(data->FindGasPropByName(model));
}

// Gives the callee its own notification by value. Commands called without one pass an empty
// notification, so the prop and scene calls need no null case.
GNotification Waiting(GNotification* notify) {
    return notify != nullptr ? *notify : GNotification();
}

// A model added at run time stands in the first pose of the animation it names.
void PoseFromInitialAnim(const ModelObject& object) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || object.mInitAnim.empty() || object.mHandle == 0)
        return;
    const render::GAnimationHandle anim =
        render::LoadAnimation(*engine, object.mInitAnim.c_str(), -1, true);
    if (anim == 0)
        return;
    // The detach needs the animation's handle, so it has to come before the unload that pairs with
    // the load above. The animation is not kept for later playing.
    render::DetachAnimationModel(*engine, anim, object.mHandle);
    render::UnloadAnimation(*engine, anim);
}

// Reaches only objects with an engine model of their own; pieces of the scene's geometry go
// through ShowGeometry instead.
int ShowEngineModel(const char* name, bool show) {
    Ventrix* engine = GetEngine();
    const render::GModelHandle model = EngineModel(name);
    if (engine == nullptr || model == 0)
        return 1;
    render::SetModelVisible(*engine, model, show);
    return 0;
}

// Walks the engine's model handles rather than the scene's list, so it needs the engine but no
// current scene.
int ShowAll(bool show) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return 1;
    // The callback captures nothing: the flag reaches it through the data pointer, and it fetches
    // the engine again for each handle.
    render::ForEachModelHandle(
        *engine,
        [](render::GModelHandle h, void* data) {
            render::SetModelVisible(*GetEngine(), h, *static_cast<bool*>(data));
            return 1;
        },
        &show);
    return 0;
}

// Returns 1 without a scene, for a null name, or when the scene reports that it could not show or
// hide the piece.
int ShowGeometry(const char* name, bool show) {
    Scene* scene = Scene::mpCurrentScene;
    return scene != nullptr && name != nullptr && scene->ShowSceneModel(name, show) ? 0 : 1;
}

int ShowGroup(const char* name, bool show) {
    Scene* scene = Scene::mpCurrentScene;
    return scene != nullptr && name != nullptr && scene->ShowModelGroup(name, show) ? 0 : 1;
}

// Sets a flag on the object itself, so unlike SetShadow it also works on an object without an
// engine model.
int SetHitTest(const char* name, bool on) {
    ModelObject* object = FindObject(name);
    if (object == nullptr)
        return 1;
    object->mbHitTest = on;
    return 0;
}

int SetShadow(const char* name, bool on) {
    ModelObject* object = FindObject(name);
    if (object == nullptr || !object->HasEngineModel())
        return 1;
    object->SetShadow(on);
    return 0;
}

// The engine's resource of a scene of that name, loaded into the cache; 0 when there is none.
std::uint32_t SceneResource(const char* name) {
    Ventrix* engine = GetEngine();
    // The test for a current scene also covers SwapScene, which uses the scene pointer without a
    // check of its own once it gets a non-zero resource.
    if (engine == nullptr || name == nullptr || *name == '\0' || CurrentSceneData() == nullptr ||
        !IsSceneThere(name))
        return 0;
    const std::uint32_t scene = render::LoadScene(*engine, name, nullptr, true);
    // The lock only proves that the resource can be used; it is given back at once, so the caller
    // receives a handle with no lock held. A scene that will not lock counts as none.
    if (scene != 0 && render::LockScene(*engine, scene) > 0) {
        render::UnlockScene(*engine, scene);
        return scene;
    }
    return 0;
}

// Both passes load the resource, and a failed load returns 1 in either. Only the real pass goes on
// to change the current scene.
int SwapScene(int preload, const char* name, bool preloadTextures) {
    const std::uint32_t scene = SceneResource(name);
    if (scene == 0)
        return 1;
    if (preload)
        return 0;
    Scene::mpCurrentScene->SwapSceneModel(scene, preloadTextures);
    return 0;
}
} // namespace

// Returns 0 even when there is no scene or the line does not parse, so the result does not tell
// whether a model was added.
int Generics::AddModel(int preload, const char* line) {
    SceneData* data = CurrentSceneData();
    ModelDesc desc;
    if (data == nullptr || line == nullptr || !ParseSifModelLine(line, desc))
        return 0;
    if (preload) {
        // Scene objects are meshes of the scene's geometry: there is no model file to read.
        if (desc.type != ModelType_Scene && desc.type != ModelType_HitTest &&
            desc.type != ModelType_NoClick)
            desc.Preload();
        // Applies to every model type, scene objects included, since geometry can have an
        // autoscript too.
        if (!desc.gasFile.empty())
            Preload(desc.gasFile.c_str(), "");
        return 0;
    }
    if (const ModelObject* object = data->AddModel(desc))
        PoseFromInitialAnim(*object);
    return 0;
}

int Generics::AddActor(int preload, const char* line) {
    SceneData* data = CurrentSceneData();
    SifActor actor;
    if (data == nullptr || line == nullptr || !ParseSifActorLine(line, actor))
        return 0;
    if (preload) {
        actor.Preload();
        // Each of the three autoscripts is optional; empty names are skipped and the results of
        // the preloads are not passed on.
        for (const std::string* gas : {&actor.idle, &actor.talk, &actor.listen})
            if (!gas->empty())
                Preload(gas->c_str(), "");
        return 0;
    }
    if (const ModelObject* object = data->AddActor(actor))
        PoseFromInitialAnim(*object);
    return 0;
}

// A position has no files to read, so the preload pass does nothing.
int Generics::AddPosition(int preload, const char* line) {
    SceneData* data = CurrentSceneData();
    SifPosition position;
    if (data != nullptr && line != nullptr && !preload && ParseSifPositionLine(line, position))
        data->AddPosition(position);
    return 0;
}

// The answer goes through the result pointer, which is written on every path; the return value is
// 0 for yes and no alike. The other queries here work the same way.
int Generics::DoesModelExist(int* result, const char* name) {
    *result = FindObject(name) != nullptr ? 1 : 0;
    return 0;
}

// Asks the engine about the geometry now in use, so after SetScene the answer follows the swapped
// scene rather than the scene's list of objects.
int Generics::DoesSceneModelExist(int* result, const char* name) {
    Ventrix* engine = GetEngine();
    SceneData* data = CurrentSceneData();
    *result = engine != nullptr && data != nullptr && name != nullptr &&
                      render::HasSceneModel(*engine, data->mCurScene, name)
                  ? 1
                  : 0;
    return 0;
}

// Goes by noun through the animator, not through the scene's models. A noun id of 0 means the name
// is unknown, and HasAnimator must be asked before GetAnimator.
int Generics::DoesActorExist(int* result, const char* name) {
    const int noun = name != nullptr ? NounTable::GetId(name) : 0;
    *result = noun != 0 && HasAnimator() && GetAnimator()->FindActorByNoun(noun) != nullptr ? 1 : 0;
    return 0;
}

int Generics::ShowModel(const char* name) {
    return ShowEngineModel(name, true);
}

int Generics::HideModel(const char* name) {
    return ShowEngineModel(name, false);
}

int Generics::ShowAllModels() {
    return ShowAll(true);
}

int Generics::HideAllModels() {
    return ShowAll(false);
}

int Generics::ShowModelGroup(const char* name) {
    return ShowGroup(name, true);
}

int Generics::HideModelGroup(const char* name) {
    return ShowGroup(name, false);
}

int Generics::ShowSceneModel(const char* name) {
    return ShowGeometry(name, true);
}

int Generics::HideSceneModel(const char* name) {
    return ShowGeometry(name, false);
}

// A hidden model, an unknown name and an object without an engine model all give 0.
int Generics::IsModelVisible(int* result, const char* name) {
    Ventrix* engine = GetEngine();
    const render::GModelHandle model = EngineModel(name);
    *result = engine != nullptr && model != 0 && render::IsModelVisible(*engine, model) ? 1 : 0;
    return 0;
}

int Generics::IsSceneModelVisible(int* result, const char* name) {
    Ventrix* engine = GetEngine();
    SceneData* data = CurrentSceneData();
    *result = engine != nullptr && data != nullptr && name != nullptr &&
                      render::IsSceneModelVisible(*engine, data->mCurScene, name)
                  ? 1
                  : 0;
    return 0;
}

int Generics::EnableHitTestModel(const char* name) {
    return SetHitTest(name, true);
}

int Generics::DisableHitTestModel(const char* name) {
    return SetHitTest(name, false);
}

int Generics::EnableModelShadow(const char* name) {
    return SetShadow(name, true);
}

int Generics::DisableModelShadow(const char* name) {
    return SetShadow(name, false);
}

// The object must already be there in both passes, unlike in SetPropGAS. The texture is loaded in
// both as well, so a missing one returns 1 before the object is touched.
int Generics::SetModelShadowTexture(int preload, const char* name, const char* texture) {
    ModelObject* object = FindObject(name);
    if (object == nullptr || !object->HasEngineModel() || texture == nullptr || *texture == '\0')
        return 1;
    if (render::LoadTexture(texture) == 0)
        return 1;
    if (!preload)
        object->SetShadowTexture(texture);
    return 0;
}

int Generics::ClearModelShadowTexture(const char* name) {
    ModelObject* object = FindObject(name);
    if (object == nullptr || !object->HasEngineModel())
        return 1;
    object->SetShadowTexture("");
    return 0;
}

int Generics::SetModelLighting(const char* name, float ambient, int r, int g, int b) {
    Ventrix* engine = GetEngine();
    ModelObject* object = FindObject(name);
    render::GModel* model = engine != nullptr && object != nullptr
                                ? render::GetModel(*engine, object->mHandle)
                                : nullptr;
    if (model == nullptr)
        return 1;
    // The engine keeps separate ambient ranges for hardware and software scenes; only the one in
    // use now is compared and written.
    float& range = engine->m_HardwareScene ? model->m_AmbientRange : model->m_SWAmbientRange;
    if (range != ambient) {
        range = ambient;
        // Sets every change bit, but only when the range really differs, so repeating the same
        // value marks nothing as changed.
        model->m_ChangeFlags = 0xFFFFFFFFu;
    }
    // Colours are scaled by 512, not 255: 128 becomes 0.25 and 256 becomes 0.5. Nothing is
    // clamped, and the float divisor keeps values below 512 from dropping to 0.
    model->SetLightColor(GVector3(r / 512.0f, g / 512.0f, b / 512.0f));
    return 0;
}

// The script name comes without its extension: "lamp" becomes "lamp.gas". That ending leads
// Preload to parse it as an autoscript, and a missing file returns 1.
int Generics::SetPropGAS(int preload, GNotification* notify, const char* noun, const char* gas) {
    const std::string name = gas != nullptr ? gas : "";
    // The preload pass readies the file whether or not the prop is there yet: it runs before
    // the scene that holds the prop may be built.
    if (preload)
        return name.empty() ? 1 : Preload((name + ".gas").c_str(), "");
    AnimGasProp* prop = FindProp(noun);
    if (prop == nullptr)
        return 1;
    // On the real pass an empty name stops the running script, as ClearPropGAS does; on the
    // preload pass it returns 1.
    if (name.empty())
        prop->StopScript(Waiting(notify));
    else
        prop->SetScript(name + ".gas", Waiting(notify));
    return 0;
}

int Generics::ClearPropGAS(GNotification* notify, const char* noun) {
    AnimGasProp* prop = FindProp(noun);
    if (prop == nullptr)
        return 1;
    prop->StopScript(Waiting(notify));
    return 0;
}

int Generics::StartPropFidget(const char* noun) {
    AnimGasProp* prop = FindProp(noun);
    if (prop == nullptr)
        return 1;
    prop->Start();
    return 0;
}

// Stops the fidget through StopFidget, a separate call from the StopScript that ClearPropGAS uses.
int Generics::StopPropFidget(GNotification* notify, const char* noun) {
    AnimGasProp* prop = FindProp(noun);
    if (prop == nullptr)
        return 1;
    prop->StopFidget(Waiting(notify));
    return 0;
}

int Generics::SetScene(int preload, const char* name) {
    return SwapScene(preload, name, true);
}

int Generics::SetSceneNoPreloadTextures(int preload, const char* name) {
    return SwapScene(preload, name, false);
}

// Leaves the current scene's geometry as it is and only readies the named scene's light maps. The
// engine needs no test here, because SceneResource returns 0 without one.
int Generics::UploadSceneLightmaps(int preload, const char* name) {
    const std::uint32_t scene = SceneResource(name);
    if (scene == 0)
        return 1;
    if (!preload)
        render::PreloadSceneLightMaps(*GetEngine(), scene);
    return 0;
}

int Generics::SetAspectRatio(float ratio) {
    if (Scene::mpCurrentScene == nullptr)
        return 1;
    Scene::mpCurrentScene->FitToAspect(ratio);
    return 0;
}

// Needs only the engine, not a scene. The screen is refreshed after the light has moved, and that
// call's result becomes the command's.
int Generics::SetGlobalLight(float x, float y, float z) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return 1;
    engine->SetLightPos(GVector3(x, y, z));
    return RefreshScreen();
}

int Generics::CallSceneFunction(GNotification* notify, const char* parameter) {
    if (Scene::mpCurrentScene == nullptr)
        return 1;
    Scene::mpCurrentScene->CallSceneFunction(parameter != nullptr ? parameter : "",
                                             Waiting(notify));
    return 0;
}
