#pragma once
// Walks over the demo's floors as a player makes and hears them: a part of the floor plane, the
// point of the screen over a named floor model inside it, and the sounds a walk there starts.
#include "app/actors/actor.h"
#include "app/actors/actor_walker.h"
#include "app/world/stage/scene.h"
#include "app/world/stage/viewport.h"
#include "engine/core/sound_services.h"
#include "engine/core/ventrix.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// A part of the floor plane, x and z.
struct FloorArea {
    float x0, z0, x1, z1;
    // Whether the point lies inside the area with the margin to spare all round (a negative
    // margin: within that distance of it).
    bool Holds(const GVector3& p, float margin) const {
        return p.x > x0 + margin && p.x < x1 - margin && p.z > z0 + margin && p.z < z1 - margin;
    }
};

// A point of the screen and the point of the floor the pointer is over there.
struct FloorPoint {
    GPoint screen;
    GVector3 hit;
};

// A point of the screen where the player's pointer is over the named floor model, its hit
// inside the area (by a stride's margin); none when no such point shows. Of those, the point
// deepest inside the area, so that a walk there ends well on it.
inline std::optional<FloorPoint> ScreenPointOver(const std::string& model, const FloorArea& area) {
    Viewport* view = Scene::mpCurrentScene->GetViewport();
    std::optional<FloorPoint> best;
    float bestDepth = -1.0f;
    for (int y = 8; y < 480; y += 16)
        for (int x = 8; x < 640; x += 16) {
            std::string name, second;
            GVector3 hit;
            if (view->Pick(GPoint(x, y), name, second, hit) == Viewport::kPickNothing ||
                name != model || !area.Holds(hit, 40.0f))
                continue;
            const float depth =
                std::min({hit.x - area.x0, area.x1 - hit.x, hit.z - area.z0, area.z1 - hit.z});
            if (depth > bestDepth) {
                bestDepth = depth;
                best = FloorPoint{GPoint(x, y), hit};
            }
        }
    return best;
}

// One sound the game played: its name and where it sounded.
struct FloorSound {
    std::string sound;
    GVector3 at;
};

inline std::string Describe(const std::vector<FloorSound>& heard) {
    std::ostringstream text;
    for (const FloorSound& h : heard)
        text << h.sound << " at (" << h.at.x << ", " << h.at.z << ") ";
    return text.str();
}

// The player's click at the point and the walk it starts, played out in frames of the length
// (`frame` steps one); the sounds of those names the game started meanwhile, in order. A sound
// must outlast a frame to be seen.
inline std::vector<FloorSound> ClickWalkAndListen(Ventrix& game, const Actor& ego, GPoint point,
                                                  int frameMs,
                                                  const std::vector<std::string>& sounds,
                                                  const std::function<void(int)>& frame) {
    std::vector<FloorSound> heard;
    if (!Scene::mpCurrentScene->OnClick(point, 0))
        return heard;
    std::vector<int> seen(sounds.size(), 0);
    for (int i = 0;
         i < 10 || (i * frameMs < 30000 && ego.mpWalkerMgr->GetState() != ActorWalker::kIdle);
         ++i) {
        frame(frameMs);
        for (std::size_t s = 0; s < sounds.size(); ++s) {
            const int id = game.m_SoundMgr->FindSoundByName((sounds[s] + ".wav").c_str());
            if (id != 0 && id != seen[s]) {
                seen[s] = id;
                heard.push_back({sounds[s], *game.m_SoundMgr->GetSoundPosition(id)});
            }
        }
    }
    return heard;
}
