#pragma once
// The mouth of a composed face: lip-sync shapes while they keep coming, and the closed mouth
// of the base image (cut from it when the face is attached) once they stop for half a second.
#include "app/actors/face_layer.h"
#include "engine/display/auto_sprite.h"

#include <string>

class FaceMouth;

class MouthRequest : public Request {
public:
    MouthRequest(FaceMouth& mouth, std::uint32_t shape)
        : Request(kMouth), mMouth(mouth), mShape(shape) {}
    int Update(int now) override;
    FaceMouth& mMouth;
    std::uint32_t mShape;
    int mFirstUpdate = 0; // 0: not yet updated
};

class FaceMouth : public FaceLayer {
public:
    // A shape not renewed within this many ms gives way to the rest mouth.
    static constexpr int kShapeHold = 500;

    FaceMouth();

    bool Attach(Actor* actor, const RefHolder<FaceInfo>& info) override;
    void ShowSprite(int part, const char* name, const GBlitFx* fx) override;
    void RestoreSprite(int part) override;
    // Copies the closed mouth out of the composed target.
    void CaptureRest(std::uint32_t targetSprite, const char* modelName);
    void SetRestSprite(std::uint32_t sprite);
    void SetMouth(const char* shape);
    void SetMouthSprite(std::uint32_t sprite);
    std::uint32_t GetShapeSprite(const char* shape) const;

    std::string mMouthName; // the character's MouthName

protected:
    void Start(const RequestRef& request) override;
    void Interrupt(const RequestRef& request, int urgency) override;
    void RaiseUrgency(const RequestRef& request, int oldUrgency, int newUrgency) override;

private:
    GAutoSprite mRest;
    std::uint32_t mRestSprite = 0;
};
