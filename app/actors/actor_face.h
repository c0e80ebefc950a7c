#pragma once
// An actor's face: a texture on one group of its model, composed in 2D from the base face
// image, two moving eyes, a forehead with holes for them, blinking eyelids and a lip-synced
// mouth, and repainted whenever one of them changes. Each layer arbitrates its own requests
// (moods, expressions, blinks, mouth shapes, glances and looks).
#include "app/actors/character_table.h"
#include "app/actors/face_eyelids.h"
#include "app/actors/face_eyes.h"
#include "app/actors/face_layer.h"
#include "app/actors/face_mouth.h"
#include "engine/core/runtime_class.h"
#include "engine/display/auto_sprite.h"
#include "engine/display/auto_texture.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CharacterInfo;
struct FaceTextureOptions;
class GRandom;

// The forehead overlay: holes through which the eyes show; the eyes are cut to its rectangle.
class FaceForehead : public FaceLayer {
public:
    FaceForehead();
    bool Attach(Actor* actor, const RefHolder<FaceInfo>& info) override;
    void ShowSprite(int part, const char* name, const GBlitFx* fx) override;
    void RestoreSprite(int part) override;

private:
    std::uint32_t mDefaultSprite = 0;
};

// The animations of one face animation file split by part (index 1 eyes, 2 forehead,
// 3 eyelids, 4 mouth, 5 base; 0 holds nothing): each part plays only its own face events.
struct FaceAnimSet {
    std::uint32_t mAnimation = 0;
    FaceAnimRef mParts[6];
};

// The index in a FaceAnimSet of a part mask (its lowest part); 0 for none.
int FaceSetIndex(int part);

// Registered so that the faces alive can be counted; never saved (a load makes the faces
// again with their actors).
class ActorFace : public FaceLayer {
    G_DECLARE_RUNTIME_CLASS()

public:
    explicit ActorFace(GRandom* random = nullptr);
    ~ActorFace() override;

    // Puts the face on the group of the actor's model whose texture is the face's (or the
    // one made for it before); false when the model has none or the face image does not load.
    bool Attach(Actor* actor, const RefHolder<FaceInfo>& info) override;
    bool AttachTo(Actor* actor, std::uint32_t model, const char* modelName,
                  const RefHolder<FaceInfo>& info, const CharacterInfo* character);
    void Detach();
    // Repaints what changed into the model's face texture; force repaints everything. After
    // the display was made anew, everything is repainted.
    void UpdateTexture(bool force);
    // Every layer's channels, in order.
    void UpdateActive(int now) override;
    void ShowSprite(int part, const char* name, const GBlitFx* fx) override;
    void RestoreSprite(int part) override;

    // ---- what scripts, autoscripts and animation events ask of a face ----
    virtual void SetMood(const char* name);
    virtual void PlayExpression(const char* name);
    // Back to the face at rest: every layer's mood and expression end at once.
    void ResetExpression();
    const FaceAnimSet* GetMood(const char* name, bool on);
    const FaceAnimSet* GetExpression(const char* name);
    virtual void GetMood(const char* name) { GetMood(name, true); }
    // A blink animation handle, or 0 for one of the face's own at random.
    virtual void Blink(std::uint32_t animation) { mEyelids->Blink(animation, false); }
    // A glance from one point to another (percent of the largest look distance).
    virtual void Glance(GPoint from, GPoint to, int duration, int priority);
    virtual void SetMouth(const char* shape) { mMouth->SetMouth(shape); }
    virtual std::string GetMouthName() { return mMouth->mMouthName; }
    virtual void SetFaceTexture(int part, int hidden, const char* sprite,
                                const FaceTextureOptions& options);
    virtual void ClearFaceTexture(int part) { RestorePartSprite(part); }
    void ShowPartSprite(int part, int hidden, const char* sprite, const GBlitFx* fx);
    void RestorePartSprite(int part);
    // Face events ahead of their frames: the sprite the part's layer would show by that name
    // is loaded, locked or unlocked (for an eye, its sub-pixel grid).
    void PreloadPartSprite(int part, const char* sprite);
    void LockPartSprite(int part, const char* sprite);
    void UnlockPartSprite(int part, const char* sprite);

    FaceEyes& GetEyes() { return *mEyes; }
    FaceEyelids& GetEyelids() { return *mEyelids; }
    FaceMouth& GetMouth() { return *mMouth; }
    FaceForehead& GetForehead() { return *mForehead; }
    FaceLayer* GetPart(int part);
    // The composed image (before any reduction) and the model's face texture.
    std::uint32_t GetTargetSprite() const { return mTarget.GetHandle(); }
    std::uint32_t GetFaceTexture() const { return mFaceTexture.GetHandle(); }
    int GetMeshIndex() const { return mMesh; }
    int GetGroupIndex() const { return mGroup; }
    // How often the texture was repainted.
    int GetTextureUpdates() const { return mTextureUpdates; }

private:
    // The sub-pixel eye grids this face shows, kept while it may show them.
    std::vector<RefHolder<EyeSpriteTable::Prepared>> mEyeGrids;
    struct Shown {
        int part;
        int hidden;
    };
    void RestoreEntry(const Shown& shown);
    void ReleaseTextures();
    FaceAnimSet LoadAnimSet(const std::string& name);

    GRandom& mRandom;
    FaceEyes* mEyes = nullptr;
    FaceForehead* mForehead = nullptr;
    FaceEyelids* mEyelids = nullptr;
    FaceMouth* mMouth = nullptr;
    std::uint32_t mModel = 0;
    int mMesh = -1;
    int mGroup = -1;
    std::uint32_t mSourceTexture = 0;
    GAutoTexture mFaceTexture;
    std::uint32_t mBaseSprite = 0;
    std::uint32_t mCurrentBase = 0;
    std::uint32_t mWantedBase = 0;
    GAutoSprite mTarget;
    std::string mBaseName;
    std::map<std::string, std::pair<FaceAnimSet, FaceAnimSet>, std::less<>> mMoods;
    std::map<std::string, FaceAnimSet, std::less<>> mExpressions;
    std::vector<Shown> mShown;
    unsigned mRestoreCount = 0;
    int mTextureUpdates = 0;
};
