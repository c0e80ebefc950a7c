/*
 * Paints a character's animated face into a texture of its own, which takes the place of the face
 * texture on the actor's model. AttachTo finds the mesh group that wears the face, makes the
 * texture and gives the layers (eyes, forehead, eyelids, mouth) their actor. UpdateActive then
 * advances the layers, and UpdateTexture composes them over the base picture in mTarget and
 * shrinks the result into the texture. Sprites shown on a part are recorded in mShown so that they
 * can be undone, while moods and expressions are animation files split by part and submitted to
 * the layers.
 */
#include "app/actors/actor_face.h"

#include "app/actors/actor.h"
#include "app/actors/character_info.h"
#include "app/actors/eye_sprite_hooks.h"
#include "app/actors/face_info.h"
#include "app/anim/anim_events.h"
#include "engine/core/random.h"
#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/display/pixel_utils.h"
#include "engine/display/sprite.h"
#include "engine/display/surface.h"
#include "engine/display/texture_services.h"
#include "engine/render/anim_ops.h"
#include "engine/render/animation.h"
#include "engine/render/model_ops.h"
#include "engine/render/texture.h"
#include "engine/render/texture_ops.h"
#include "engine/render/texture_table.h"

#include <algorithm>

FaceForehead::FaceForehead() : FaceLayer(0, 0) {}

// Everything is reset first, so an early return leaves an empty layer and not the last character's
// forehead. An offset of (0, 0) in the face record means the character has no forehead picture;
// that still counts as success.
bool FaceForehead::Attach(Actor* actor, const RefHolder<FaceInfo>& info) {
    FaceLayer::Attach(actor, info);
    mDefaultSprite = 0;
    SetRect(GRect());
    if (actor == nullptr || !info || info->mForehead.mOffset == GPoint())
        return true;
    mDefaultSprite = LoadSprite(info->mForehead.mName.c_str());
    GSize size;
    if (Ventrix* engine = GetEngine(); engine != nullptr && mDefaultSprite != 0)
        size = engine->GetSpriteSize(mDefaultSprite);
    SetRect(GRect(info->mForehead.mOffset, size));
    Show(mDefaultSprite);
    return true;
}

// The part number is ignored because this layer serves a single part. A null fx removes the effect
// of the sprite shown before.
void FaceForehead::ShowSprite(int, const char* name, const GBlitFx* fx) {
    Show(LoadSprite(name));
    SetBlitFx(fx);
}

void FaceForehead::RestoreSprite(int) {
    Show(mDefaultSprite);
    SetBlitFx(nullptr);
}

GRuntimeClass ActorFace::sRuntimeClass("ActorFace", 1, sizeof(ActorFace),
                                       GRuntimeClass::kDefaultOrder, nullptr, nullptr, nullptr, 0,
                                       nullptr);

// Builds the layer tree: the face holds the eyelids and the mouth, the eyelids hold the forehead,
// and the forehead holds the eyes. The tree owns the layers; mEyes, mForehead, mEyelids and mMouth
// are plain pointers into it, each taken before its unique_ptr is moved away. Without a generator
// from the caller the global one is used.
ActorFace::ActorFace(GRandom* random)
    : FaceLayer(CompositeNode::kDrawsFirst, CompositeNode::kNoRedrawForChild),
      mRandom(random != nullptr ? *random : GRandom::Global()) {
    sRuntimeClass.AddInstance(this);
    auto eyelids = std::make_unique<FaceEyelids>(mRandom);
    mEyelids = eyelids.get();
    auto forehead = std::make_unique<FaceForehead>();
    mForehead = forehead.get();
    auto eyes = std::make_unique<FaceEyes>(mRandom);
    mEyes = eyes.get();
    mForehead->AddChild(std::move(eyes));
    mEyelids->AddChild(std::move(forehead));
    AddChild(std::move(eyelids));
    auto mouth = std::make_unique<FaceMouth>();
    mMouth = mouth.get();
    AddChild(std::move(mouth));
    mEyelids->mAnimationSource = [](const std::string& name) -> std::uint32_t {
        Ventrix* engine = GetEngine();
        return engine != nullptr ? render::LoadAnimation(*engine, name.c_str(), -1, false) : 0;
    };
    // The function captures this, which holds because the eyes layer belongs to the face's own
    // tree.
    mEyes->mEyeSource = [this](const char* name) {
        EyeSprite eye;
        Ventrix* engine = GetEngine();
        if (engine == nullptr)
            return eye;
        // A sprite the eye table names is cut into its sub-pixel grid; any other serves as
        // one cell.
        if (EyeSpriteTable* table = GetEyeSpriteTable())
            if (RefHolder<EyeSpriteTable::Prepared> grid = table->GetSubSprite(name)) {
                // The eye gets a bare sprite handle that belongs to the prepared grid, so the face
                // keeps a reference to the grid. The search keeps one reference per grid, however
                // often the same eye sprite is asked for.
                if (std::none_of(mEyeGrids.begin(), mEyeGrids.end(),
                                 [&](const auto& kept) { return kept.Get() == grid.Get(); }))
                    mEyeGrids.push_back(grid);
                eye.sprite = grid->mSprite.GetResult();
                eye.columns = grid->mSprite.GetColumns();
                eye.rows = grid->mSprite.GetRows();
                eye.cell = grid->mSprite.GetTileSize();
                return eye;
            }
        eye.sprite = engine->TryLoadSprite(name, 0);
        eye.cell = engine->GetSpriteSize(eye.sprite);
        return eye;
    };
}

// Detach runs while the layers still exist and gives the model its own texture back before the
// face texture goes away.
ActorFace::~ActorFace() {
    Detach();
    sRuntimeClass.RemoveInstance(this);
}

// Both eyes share one layer, and the base is the face itself. The part must be a single flag: a
// combination of flags matches no case and yields null.
FaceLayer* ActorFace::GetPart(int part) {
    switch (part) {
    case kFaceRightEye:
    case kFaceLeftEye:
        return mEyes;
    case kFaceForehead:
        return mForehead;
    case kFaceEyelids:
        return mEyelids;
    case kFaceMouth:
        return mMouth;
    case kFaceBase:
        return this;
    default:
        return nullptr;
    }
}

void ActorFace::ReleaseTextures() {
    Ventrix* engine = GetEngine();
    // The model gets its source texture back before the face texture is released; otherwise the
    // group would go on referring to a texture the face no longer holds.
    if (engine != nullptr && mModel != 0 && mMesh >= 0 && mSourceTexture != 0)
        render::SetGroupTexture(*engine, mModel, mMesh, mGroup, mSourceTexture);
    mFaceTexture.Release();
    mTarget.Release();
    mSourceTexture = mBaseSprite = mCurrentBase = mWantedBase = 0;
    mModel = 0;
    // AttachTo searches only while mMesh is negative, so this reset is what lets the next attach
    // look for its group.
    mMesh = mGroup = -1;
}

// The cached sets are dropped, which ends the validity of pointers handed out by GetMood and
// GetExpression. AttachTo with no actor then releases the textures and detaches the layers.
void ActorFace::Detach() {
    mMoods.clear();
    mExpressions.clear();
    AttachTo(nullptr, 0, "", RefHolder<FaceInfo>(), nullptr);
}

bool ActorFace::Attach(Actor* actor, const RefHolder<FaceInfo>& info) {
    if (actor == nullptr)
        return AttachTo(nullptr, 0, "", info, nullptr);
    return AttachTo(actor, actor->mHandle, actor->mName.c_str(), info, nullptr);
}

// Returns whether the model has a usable face. A repeated call for the actor already attached
// changes nothing and only reports the earlier result. Without an actor, a face record or a loaded
// model it stops after the old face has been released and the layers have been attached to the new
// arguments.
bool ActorFace::AttachTo(Actor* actor, std::uint32_t model, const char* modelName,
                         const RefHolder<FaceInfo>& info, const CharacterInfo* character) {
    if (actor != nullptr && actor == mActor)
        return mMesh >= 0;
    ReleaseTextures();
    mShown.clear();
    FaceLayer::Attach(actor, info);
    for (FaceLayer* part : {static_cast<FaceLayer*>(mEyes), static_cast<FaceLayer*>(mForehead),
                            static_cast<FaceLayer*>(mEyelids), static_cast<FaceLayer*>(mMouth)})
        part->Attach(actor, info);
    Show(0);
    // The base name is the prefix of the mood and expression file names. Without a character
    // record the model's name serves for both it and the mouth.
    mBaseName = character != nullptr ? character->mBaseName : std::string(modelName);
    mMouth->mMouthName = character != nullptr ? character->mMouthName : std::string(modelName);
    Ventrix* engine = GetEngine();
    render::GModel* m = engine != nullptr ? render::GetModel(*engine, model) : nullptr;
    if (actor == nullptr || !info || m == nullptr) {
        Show(0);
        return false;
    }
    const std::string faceName = info->mFaceName;
    const std::string ownName = std::string(modelName) + "!Face";
    bool reuse = false;
    // A group matches by the original face texture or by the name of the texture made here, which
    // it wears if an earlier face was left on the model. The inner break leaves only the group
    // loop; the mMesh test ends the outer one, so the first match wins.
    for (int mesh = 0; mesh < m->GetMeshCount() && mMesh < 0; ++mesh)
        for (int group = 0; group < m->GetGroupCount(mesh); ++group) {
            const std::string& tex = m->GetGroup(mesh, group)->m_TextureName;
            if (StrEqualNoCase(tex.c_str(), faceName.c_str()) ||
                StrEqualNoCase(tex.c_str(), ownName.c_str())) {
                mMesh = mesh;
                mGroup = group;
                reuse = StrEqualNoCase(tex.c_str(), ownName.c_str());
                break;
            }
        }
    mBaseSprite = engine->TryLoadSprite(faceName.c_str(), 0);
    if (mMesh >= 0)
        mSourceTexture = render::LoadTexture(*engine, faceName.c_str(), true);
    const GSize texSize =
        mSourceTexture != 0 ? render::GetTextureSize(*engine, mSourceTexture) : GSize();
    if (mMesh < 0 || mBaseSprite == 0 || texSize.cx <= 0 || texSize.cy <= 0) {
        // A face whose image does not load is no face: the model keeps its own texture.
        mMesh = mGroup = -1;
        mSourceTexture = 0;
        // The layers were already attached above, so the failure has to undo that for the face and
        // each part.
        FaceLayer::Attach(nullptr, RefHolder<FaceInfo>());
        for (FaceLayer* part : {static_cast<FaceLayer*>(mEyes), static_cast<FaceLayer*>(mForehead),
                                static_cast<FaceLayer*>(mEyelids), static_cast<FaceLayer*>(mMouth)})
            part->Attach(nullptr, RefHolder<FaceInfo>());
        mBaseSprite = 0;
        Show(0);
        return false;
    }
    mModel = model;
    // A texture left under the actor's own name is used again only if its size equals the
    // source's, because the source image is copied over it next. In other cases a new one is
    // created at that size.
    std::uint32_t faceTexture = reuse ? render::LoadTexture(*engine, ownName.c_str(), true) : 0;
    if (faceTexture != 0 && render::GetTextureSize(*engine, faceTexture) != texSize)
        faceTexture = 0;
    if (faceTexture != 0)
        render::LockTexture(*engine, faceTexture);
    else
        faceTexture = render::CreateTexture(*engine, ownName.c_str(), texSize.cx, texSize.cy, 0);
    mFaceTexture.Attach(faceTexture);
    render::BlitTexture(*engine, faceTexture, mSourceTexture, GPoint(), nullptr, nullptr);
    render::SetGroupTexture(*engine, mModel, mMesh, mGroup, faceTexture);
    GSurface* texSurface = mFaceTexture.GetSurface();
    // The composing picture takes the pixel format of the face texture, which the fast path in
    // UpdateTexture requires.
    const int kind = texSurface != nullptr ? texSurface->GetKind() : kKind565;
    const GSize image = engine->GetSpriteSize(mBaseSprite);
    SizeOwnPicture(mTarget, ownName + "!Sprite", image, kind);
    mTarget.Blit(mBaseSprite, GPoint(), nullptr);
    mCurrentBase = mWantedBase = mBaseSprite;
    Show(mBaseSprite);
    SetRect(GRect(0, 0, image.cx, image.cy));
    // The mouth captures its rest picture from mTarget, so the base sprite must have been painted
    // there first.
    mMouth->CaptureRest(mTarget.GetHandle(), modelName);
    mEyes->ResetJitterTimer();
    mEyelids->ResetBlinkTimer();
    mRestoreCount = GetSurfaceRestoreCount();
    UpdateTexture(true);
    return true;
}

// Does nothing until AttachTo has made both the texture and the composing picture. With force the
// layers are drawn even if none reports a change.
void ActorFace::UpdateTexture(bool force) {
    Ventrix* engine = GetEngine();
    if (engine == nullptr || mFaceTexture.GetHandle() == 0 || mTarget.GetHandle() == 0)
        return;
    if (mRestoreCount != GetSurfaceRestoreCount()) {
        // The display was made anew: every surface is painted again.
        mRestoreCount = GetSurfaceRestoreCount();
        force = true;
    }
    // ShowSprite and RestoreSprite only note the base they want; the switch happens here, with a
    // full redraw since the base lies under the other parts.
    if (mWantedBase != mCurrentBase && mWantedBase != 0) {
        mCurrentBase = mWantedBase;
        Show(mCurrentBase);
        force = true;
    }
    GSprite* target = engine->GetSprite(mTarget.GetHandle());
    GSurface* from = target != nullptr ? target->GetSurface() : nullptr;
    GSurface* to = mFaceTexture.GetSurface();
    if (from == nullptr || to == nullptr)
        return;
    // Draw returns false when nothing was repainted, and the texture upload is then skipped.
    if (!Draw(*from, force))
        return;
    ++mTextureUpdates;
    // The figure shows the new face only when it is drawn again: a view that redraws only the
    // models that changed must count this one among them (its drawing clears the bit).
    if (render::GModel* model = render::GetModel(*engine, mModel))
        model->m_ChangeFlags |= 2;
    // Applies when the picture is exactly twice the texture in both directions and in the same
    // format, for example a 256 x 256 picture for a 128 x 128 texture. Other sizes or formats go
    // through the stretching blit below.
    if (from->GetWidth() == 2 * to->GetWidth() && from->GetHeight() == 2 * to->GetHeight() &&
        from->GetKind() == to->GetKind()) {
        // The fast path: each texel the average of a 2 x 2 block, in the texture's format.
        const GSize size = to->GetSize();
        const int kind = to->GetKind();
        if (const std::uint16_t* src = from->Lock(kLockRead)) {
            int pitch = 0;
            if (std::uint16_t* dst =
                    render::LockTextureBits(*engine, mFaceTexture.GetHandle(), &pitch)) {
                DownSample2x2(dst, size, pitch, src, from->GetPitch(), kind);
                render::UnlockTextureBits(*engine, mFaceTexture.GetHandle());
            }
            // Undoes the read lock even when the texture bits could not be locked.
            from->Unlock();
        }
        return;
    }
    const GRect all(GPoint(), to->GetSize());
    to->StretchBlit(*from, &all, nullptr);
    mFaceTexture.MarkChanged();
}

void ActorFace::UpdateActive(int now) {
    FaceLayer::UpdateActive(now);
    mEyes->UpdateActive(now);
    mForehead->UpdateActive(now);
    mEyelids->UpdateActive(now);
    mMouth->UpdateActive(now);
}

// Changes the base picture at the next UpdateTexture. A sprite that does not load leaves the
// wanted base as it was, and the effect is ignored for the base.
void ActorFace::ShowSprite(int, const char* name, const GBlitFx*) {
    if (Ventrix* engine = GetEngine()) {
        const std::uint32_t sprite = engine->TryLoadSprite(name, 0);
        if (sprite != 0)
            mWantedBase = sprite;
    }
}

void ActorFace::RestoreSprite(int) {
    mWantedBase = mBaseSprite;
}

// Shows a sprite on one part and stops updates of the parts in the hidden mask until the sprite is
// restored. Earlier entries for the same part, or for a part now hidden, are undone first, so a
// part has at most one entry in mShown.
void ActorFace::ShowPartSprite(int part, int hidden, const char* sprite, const GBlitFx* fx) {
    FaceLayer* layer = GetPart(part);
    if (layer == nullptr)
        return;
    // Walking backwards lets an entry be erased without skipping the next one to look at. The
    // entry is copied first because erasing it would invalidate a reference.
    for (std::size_t i = mShown.size(); i-- > 0;)
        if (mShown[i].part == part || (mShown[i].part & hidden) != 0) {
            const Shown s = mShown[i];
            mShown.erase(mShown.begin() + static_cast<std::ptrdiff_t>(i));
            RestoreEntry(s);
        }
    mShown.push_back({part, hidden});
    layer->ShowSprite(part, sprite, fx);
    // Tries each single flag up to kFaceBase. The layer showing the sprite is never locked, even
    // when the mask names it. A mask with both eye flags locks the shared eyes layer twice.
    for (int bit = 1; bit <= kFaceBase; bit <<= 1)
        if ((hidden & bit) != 0)
            if (FaceLayer* h = GetPart(bit); h != nullptr && h != layer)
                h->LockUpdates(true);
}

// Must mirror the locking loop of ShowPartSprite exactly, including the skipped layer and the
// double call for two eye flags, so that each lock is matched by one release.
void ActorFace::RestoreEntry(const Shown& s) {
    if (FaceLayer* layer = GetPart(s.part))
        layer->RestoreSprite(s.part);
    for (int bit = 1; bit <= kFaceBase; bit <<= 1)
        if ((s.hidden & bit) != 0)
            if (FaceLayer* h = GetPart(bit); h != nullptr && h != GetPart(s.part))
                h->LockUpdates(false);
}

// Removes the part's entry and releases the parts it hid. Without an entry nothing happens, so
// restoring twice does no harm.
void ActorFace::RestorePartSprite(int part) {
    for (std::size_t i = mShown.size(); i-- > 0;)
        if (mShown[i].part == part) {
            const Shown s = mShown[i];
            mShown.erase(mShown.begin() + static_cast<std::ptrdiff_t>(i));
            RestoreEntry(s);
        }
}

void ActorFace::PreloadPartSprite(int part, const char* sprite) {
    if (FaceLayer* layer = GetPart(part))
        layer->PreloadSprite(sprite);
}

void ActorFace::LockPartSprite(int part, const char* sprite) {
    if (FaceLayer* layer = GetPart(part))
        layer->LockSprite(sprite);
}

void ActorFace::UnlockPartSprite(int part, const char* sprite) {
    if (FaceLayer* layer = GetPart(part))
        layer->UnlockSprite(sprite);
}

// The mask bitmap counts only when mMask is set; without it the layer gets a null effect and not
// an empty one.
void ActorFace::SetFaceTexture(int part, int hidden, const char* sprite,
                               const FaceTextureOptions& options) {
    GBlitFx fx;
    fx.mAlphaChannel = options.mMask ? options.mMaskBitmap : 0;
    ShowPartSprite(part, hidden, sprite, options.mMask ? &fx : nullptr);
}

void ActorFace::Glance(GPoint from, GPoint to, int duration, int priority) {
    mEyes->GlanceFromTo(GFloatPoint(static_cast<float>(from.x), static_cast<float>(from.y)),
                        GFloatPoint(static_cast<float>(to.x), static_cast<float>(to.y)), duration,
                        priority);
}

// Gives the slot in FaceAnimSet::mParts for a part mask: 1 eyes, 2 forehead, 3 eyelids, 4 mouth, 5
// base, and 0 for none of them. With several flags the first test that matches wins, so eye and
// mouth flags together give 1.
int FaceSetIndex(int part) {
    if ((part & (kFaceRightEye | kFaceLeftEye)) != 0)
        return 1;
    if ((part & kFaceForehead) != 0)
        return 2;
    if ((part & kFaceEyelids) != 0)
        return 3;
    if ((part & kFaceMouth) != 0)
        return 4;
    return (part & kFaceBase) != 0 ? 5 : 0;
}

// Without an engine or a loadable file the result has no part animations, and callers see empty
// references.
FaceAnimSet ActorFace::LoadAnimSet(const std::string& name) {
    FaceAnimSet set;
    Ventrix* engine = GetEngine();
    if (engine == nullptr)
        return set;
    set.mAnimation = render::LoadAnimation(*engine, name.c_str(), -1, true);
    render::GAnimation* file = render::GetAnimation(*engine, set.mAnimation);
    if (file == nullptr)
        return set;
    // The file's face events go to the animation of the part each names, made on first need
    // with the file's length and pace: a part plays only its own events, under its own
    // channel's arbitration.
    file->Lock();
    for (const auto& event : file->GetEvents()) {
        const auto* face = dynamic_cast<const AnimFaceTexEvent*>(event.get());
        // Events that are not face texture events, or that name no known part, get index 0 and are
        // left out.
        const int index = face != nullptr ? FaceSetIndex(face->mPart) : 0;
        if (index == 0)
            continue;
        FaceAnimRef& part = set.mParts[index];
        if (!part) {
            part = FaceAnimRef(file->Clone(file->GetName(), 0));
            // The copy keeps at most the interpolation flag and starts from frame 0 without the
            // file's notification, so playing state of the loaded file does not carry over to the
            // part.
            part->m_Flags &= render::kAnimInterpolate;
            part->m_Notify.Clear();
            part->m_CurFrame = 0;
            part->m_Interp = 0.0f;
            part->m_ElapsedTime = 0;
        }
        part->AddEvent(event->Clone(*part));
    }
    file->Unlock();
    return set;
}

// Loads both halves of a mood on first request and caches them under the bare name: with base name
// "ABC", the mood "Sad" comes from "ABCSadOn" and "ABCSadOff". A set that failed to load is cached
// too and is not tried again until Detach clears the cache. The name must not be null.
const FaceAnimSet* ActorFace::GetMood(const char* name, bool on) {
    auto it = mMoods.find(name);
    if (it == mMoods.end())
        it = mMoods
                 .emplace(name, std::make_pair(LoadAnimSet(mBaseName + name + "On"),
                                               LoadAnimSet(mBaseName + name + "Off")))
                 .first;
    return on ? &it->second.first : &it->second.second;
}

// Cached like the moods, but an expression is one file, named by the base name followed by the
// expression's name.
const FaceAnimSet* ActorFace::GetExpression(const char* name) {
    auto it = mExpressions.find(name);
    if (it == mExpressions.end())
        it = mExpressions.emplace(name, LoadAnimSet(mBaseName + name)).first;
    return &it->second;
}

void ActorFace::SetMood(const char* name) {
    FaceLayer* parts[5] = {mEyes, mForehead, mEyelids, mMouth, this};
    // A null or empty name, or "normal" in any case, submits empty animations to the five parts,
    // which means no mood.
    if (name == nullptr || *name == '\0' || StrEqualNoCase(name, "normal")) {
        for (FaceLayer* p : parts)
            p->SubmitMood(FaceAnimRef(), FaceAnimRef());
        return;
    }
    const FaceAnimSet* on = GetMood(name, true);
    // The first call has already cached both halves, so this one inserts nothing and the pointer
    // in on stays valid.
    const FaceAnimSet* off = GetMood(name, false);
    // The order of parts must match FaceSetIndex, whose slots start at 1; hence the i + 1. Parts
    // without events in the mood's files are handed empty references too.
    for (int i = 0; i < 5; ++i)
        parts[i]->SubmitMood(on->mParts[i + 1], off->mParts[i + 1]);
}

// Only parts that hold a mood or expression request are cleared and stopped; a part busy with
// something else is left alone.
void ActorFace::ResetExpression() {
    FaceLayer* parts[5] = {mEyes, mForehead, mEyelids, mMouth, this};
    for (FaceLayer* p : parts)
        if (p->HasRequestOfKind(Request::kMood) || p->HasRequestOfKind(Request::kExpression))
            p->ClearPendingAndStop(2, GNotification());
}

void ActorFace::PlayExpression(const char* name) {
    if (name == nullptr || *name == '\0')
        return;
    const FaceAnimSet* set = GetExpression(name);
    FaceLayer* parts[5] = {mEyes, mForehead, mEyelids, mMouth, this};
    // Unlike SetMood, this skips parts the expression has no events for, so whatever they are
    // playing goes on.
    for (int i = 0; i < 5; ++i)
        if (set->mParts[i + 1])
            parts[i]->SubmitExpression(set->mParts[i + 1]);
}
