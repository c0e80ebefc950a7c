// Models and animations made by type id, and the after-load hook of the resource tables.
#include "engine/core/render_services.h"
#include "engine/core/ventrix.h"

// This accessor and the two below return a function-local static by reference, so the object is
// built on the first call, even one made during another file's static initialization, and what one
// caller stores in it every later caller sees.
GResourceKindMakers& ResourceKindMakers() {
    static GResourceKindMakers makers;
    return makers;
}

GSceneRendererHooks& SceneRendererHooks() {
    static GSceneRendererHooks hooks;
    return hooks;
}

GEngineCameraClass& EngineCameraClass() {
    static GEngineCameraClass cameraClass;
    return cameraClass;
}

namespace {

// A null function is dropped silently. Duplicate type ids are kept in order of registration, so a
// later creator does not replace an earlier one.
void AddFactory(GResourceFactoryList& list, int typeId,
                decltype(GResourceFactory::m_Function) function, void* userData) {
    if (function != nullptr)
        list.m_Factories.push_back(GResourceFactory{typeId, function, userData});
}

GResource* Create(const GResourceFactoryList& list, GResourceKindMakers::Maker plain,
                  const char* name, int typeId, int flags) {
    // With a default type of 3 in use, a request for -1 looks for creators of type 3; with no
    // default it stays -1 and goes straight to the plain maker.
    const int type = typeId == -1 && list.m_UseDefaultType ? list.m_DefaultType : typeId;
    if (type != -1) {
        for (const GResourceFactory& factory : list.m_Factories) {
            if (factory.m_TypeId != type)
                continue;
            if (GResource* made = factory.m_Function(name, type, flags, factory.m_UserData))
                return made;
            // Stops at the first creator of the type even when it returned null, so a second one
            // with the same id is not tried.
            break;
        }
    }
    // With no plain maker installed the result is null, which callers must expect.
    return plain != nullptr ? plain(name) : nullptr;
}

} // namespace

void Ventrix::AddModelFactory(int typeId, decltype(GResourceFactory::m_Function) function,
                              void* userData) {
    AddFactory(m_ModelFactories, typeId, function, userData);
}

void Ventrix::AddAnimationFactory(int typeId, decltype(GResourceFactory::m_Function) function,
                                  void* userData) {
    AddFactory(m_AnimationFactories, typeId, function, userData);
}

GModel* Ventrix::CreateModel(const char* name, int typeId, int flags) {
    // The cast is unchecked: every creator registered for models must return a GModel.
    auto* model = static_cast<GModel*>(
        Create(m_ModelFactories, ResourceKindMakers().model, name, typeId, flags));
    // Stores the id as requested, not as resolved: a request for -1 served by default type 3
    // passes 3 to the creator but leaves -1 here.
    if (model != nullptr)
        model->m_TypeId = typeId;
    return model;
}

GAnimation* Ventrix::CreateAnimation(const char* name, int typeId, int flags) {
    auto* animation = static_cast<GAnimation*>(
        Create(m_AnimationFactories, ResourceKindMakers().animation, name, typeId, flags));
    if (animation != nullptr)
        animation->m_TypeId = typeId;
    return animation;
}

GResource* Ventrix::FindOrMake(GResourceTable& table, const char* name,
                               const std::function<GResource*(const char* name)>& make) {
    // The slot is picked before make runs and filled afterwards, so make must not put anything
    // into it. It stays -1 when there is no empty slot, and the resource is then appended.
    int slot = -1;
    if (GResource* found = table.FindByName(name, &slot))
        return found;
    GResource* made = make(name);
    // A failed make leaves the table untouched, so the next request for the name tries again.
    if (made != nullptr) {
        if (slot >= 0)
            table.SetAt(slot, made);
        else
            table.Add(made);
    }
    return made;
}

namespace {
// Expects a resource already entered in the table, as FindOrMake leaves it, because the handle is
// looked up there.
std::uint32_t LoadResource(GResourceTable& table, GResource* resource, bool loadNow) {
    if (resource == nullptr)
        return 0;
    if (loadNow && !resource->IsLoaded())
        resource->Load();
    return table.GetHandle(resource);
}
} // namespace

std::uint32_t Ventrix::LoadModel(const char* name, int creator, bool loadNow) {
    // The creator id counts only when the name is new; a model already in the table is returned
    // whatever its type.
    GResource* model = FindOrMake(
        m_Models, name, [&](const char* n) -> GResource* { return CreateModel(n, creator, 0); });
    return LoadResource(m_Models, model, loadNow);
}

std::uint32_t Ventrix::LoadAnimation(const char* name, int creator, bool loadNow) {
    GResource* animation = FindOrMake(m_Animations, name, [&](const char* n) -> GResource* {
        return CreateAnimation(n, creator, 0);
    });
    return LoadResource(m_Animations, animation, loadNow);
}

void Ventrix::ResourcesLoaded(int value) {
    for (GResourceTable* table :
         {&m_Sprites, &m_Textures, &m_Bitmap8s, &m_Models, &m_Animations, &m_Morphs, &m_Scenes})
        for (int i = 0; i < table->GetCount(); ++i)
            if (GResource* resource = table->GetAt(i))
                resource->OnResourcesLoaded(value);
}
