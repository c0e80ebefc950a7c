#pragma once
// A figure that strides at a fixed speed while a walk animation plays, and a scene around
// walkers that records what they tell the interface. Time is the test's: each Step advances
// every actor by one frame and delivers the notifications.
#include "app/actors/actor.h"
#include "app/actors/boundary_map.h"
#include "app/actors/character_info.h"
#include "app/actors/walk_figure.h"
#include "app/actors/walk_world.h"
#include "engine/core/parent_control.h"
#include "engine/core/random.h"
#include "engine/core/string_utils.h"
#include "engine/core/ui_hooks.h"
#include "engine/core/ui_message.h"
#include "platform/backend/headless/manual_clock.h"
#include "tests/support/test_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class StrideFigure : public WalkFigure {
public:
    struct Anim {
        int frames = 0;
        float speed = 0.0f; // units per second along the heading
    };
    explicit StrideFigure(float speed = 60.0f, float radius = 14.0f) : mRadius(radius) {
        anims[kStartWalk] = {10, speed / 2.0f};
        anims[kContWalk] = {20, speed};
    }

    bool HasAnim(int slot) const override { return anims.count(slot) != 0; }
    void PlayWalkAnim(int slot, int startFrame, bool blend) override {
        playing = HasAnim(slot) ? slot : 0;
        elapsed = startFrame > 0 ? startFrame * kFrameMs : 0;
        played.push_back(slot * (blend ? 10 : 1));
        startFrames.push_back(startFrame);
    }
    void StopWalkAnim() override { playing = 0; }
    void ShowStandPose() override { playing = 0; }
    bool IsPlaying() const override { return playing != 0; }
    int GetFrameTime() const override { return playing != 0 ? kFrameMs : 0; }
    void Advance(int ms) override {
        if (playing == 0)
            return;
        const Anim& a = anims.at(playing);
        const int length = a.frames * kFrameMs;
        const int run = std::min(ms, length - elapsed);
        const float d = a.speed * static_cast<float>(run) / 1000.0f;
        pos.x += std::sin(heading) * d;
        pos.z += std::cos(heading) * d;
        elapsed += run;
        if (elapsed >= length)
            playing = 0;
    }
    void GetPose(GVector3& p, float& h) override {
        p = pos;
        h = heading;
    }
    void MoveModels(const GVector3& offset, float turn, const GVector3& pivot) override {
        const float dx = pos.x - pivot.x;
        const float dz = pos.z - pivot.z;
        pos.x = pivot.x + dx * std::cos(turn) + dz * std::sin(turn);
        pos.z = pivot.z - dx * std::sin(turn) + dz * std::cos(turn);
        heading += turn;
        pos = pos + offset;
    }
    float FindFloorHeight(const GVector3& at, std::string& floor) override {
        floor = floorAt ? floorAt(at) : "floor";
        return 0.0f;
    }
    std::string FindFloorName(const GVector3& at) override {
        return floorAt ? floorAt(at) : "floor";
    }
    void ShiftModelsY(float dy) override { pos.y += dy; }
    float WalkCycleSpeed() override { return HasAnim(kContWalk) ? anims[kContWalk].speed : 0; }
    float FootprintRadius() override { return mRadius; }

    static constexpr int kFrameMs = 33;
    std::map<int, Anim> anims;
    int playing = 0;
    int elapsed = 0;
    GVector3 pos;
    float heading = 0.0f;
    std::vector<int> played;
    // The frame each play began on (kNoFrame: its start), beside played.
    std::vector<int> startFrames;
    // The floor model under a point; none: every point is on "floor".
    std::function<std::string(const GVector3&)> floorAt;

private:
    float mRadius;
};

class TestWalkWorld : public WalkWorld {
public:
    Collision* GetCollision() override { return collision; }
    std::vector<Actor*> GetActors() override { return actors; }
    bool IsEgo(const Actor& a) override { return &a == ego; }
    bool IsInView(const GVector3&, float) override { return inView; }
    bool IsSkipping() override { return skipping; }
    bool IsInAction() override { return inAction; }
    void SendStateMessage(int code) override { messages.push_back(code); }
    int Random() override { return random.Next(); }
    int AnimFramesLeft(Actor&) override { return framesLeft; }
    bool FindPosition(const std::string& name, GVector3& p, float& h) override {
        const auto it = positions.find(name);
        if (it == positions.end())
            return false;
        p = it->second.first;
        h = it->second.second;
        return true;
    }
    bool FindRegion(const std::string& name, GFloatRect& r) override {
        const auto it = regions.find(name);
        if (it == regions.end())
            return false;
        r = it->second;
        return true;
    }
    const FloorData* GetFloorData() override { return floors; }
    bool GetModelBox(const ModelObject& m, GBox& box) override {
        const auto it = boxes.find(m.mName);
        if (it == boxes.end())
            return false;
        box = it->second;
        return true;
    }

    ModelObject* FindModelByNoun(int noun) override {
        for (ModelObject* m : models)
            if (m->mNoun == noun)
                return m;
        return nullptr;
    }
    bool IsInsideCameraBounds(const GVector3& eye) override {
        return !cameraBounds || cameraBounds(eye);
    }

    Collision* collision = nullptr;
    const FloorData* floors = nullptr;
    // The scene's models by noun, and the camera's boundaries (none: every eye is inside).
    std::vector<ModelObject*> models;
    std::function<bool(const GVector3&)> cameraBounds;
    std::vector<Actor*> actors;
    Actor* ego = nullptr;
    bool inView = true;
    bool skipping = false;
    bool inAction = false;
    // Frames left of every actor's animation (a fidget's).
    int framesLeft = 0;
    std::vector<int> messages;
    GRandom random{7};
    std::map<std::string, std::pair<GVector3, float>> positions;
    std::map<std::string, GFloatRect> regions;
    std::map<std::string, GBox> boxes;
};

// Records each notification it receives.
class NotifyCounter : public GNotifyTarget {
public:
    void Notify(int code) override { codes.push_back(code); }
    GAutoNotification Make(int code) { return GAutoNotification(GetHandle(), code); }
    std::vector<int> codes;
};

// The interface's top layer, on which timers made now run.
class TopLayerHooks : public GUIHooks {
public:
    ParentControl* GetCurrentLayer() override { return layer; }
    ParentControl* layer = nullptr;
};

class WalkTest : public testing::Test {
protected:
    WalkTest() {
        layer.Activate();
        hooks.layer = &layer;
        InstallUIHooks(&hooks);
    }
    ~WalkTest() override {
        actors.clear();
        InstallUIHooks(nullptr);
    }
    // An actor standing at a point, facing a heading, driven by a stride figure; dressed
    // from a character's record when one is given.
    Actor& AddActor(const char* name, GVector3 at, float heading, float speed = 60.0f,
                    const CharacterInfo* character = nullptr) {
        auto actor = std::make_unique<Actor>(name, ModelObject::kTypeActor,
                                             static_cast<int>(actors.size()) + 1, 0);
        if (character != nullptr)
            actor->SetupCharacter(character, 0);
        auto figure = std::make_unique<StrideFigure>(speed);
        figure->pos = at;
        figure->heading = heading;
        figures.push_back(figure.get());
        actor->Init(&world, std::move(figure), now);
        world.actors.push_back(actor.get());
        actors.push_back(std::move(actor));
        return *actors.back();
    }
    // One frame of ms for every actor and the top layer's timers, then the notifications.
    void Step(int ms = 33) {
        now += ms;
        clock.Advance(static_cast<std::uint32_t>(ms));
        for (auto& a : actors)
            a->Update(now);
        layer.HandleMessage(CreateTimeMessage(kMsgUpdate, engine.GetTime()));
        engine.DeliverNotifications();
    }
    // Frames until every walker is idle or the time runs out.
    int RunUntilIdle(int limitMs = 60000) {
        const int start = now;
        while (now - start < limitMs) {
            bool walking = false;
            for (auto& a : actors)
                walking = walking || a->mpWalkerMgr->GetState() != ActorWalker::kIdle;
            if (!walking)
                break;
            Step();
        }
        return now - start;
    }

    plat::headless::ManualClock clock{1000};
    TestEngine engine;
    ParentControl layer;
    TopLayerHooks hooks;
    TestWalkWorld world;
    NotifyCounter counter;
    std::vector<std::unique_ptr<Actor>> actors;
    std::vector<StrideFigure*> figures;
    int now = 1000;
};
