#pragma once
// The camera bar under the right-click bar: small live views of the current scene, the first
// from the current character's inspect angle, the others from the room's authored angles
// inside the camera boundaries; clicking one cuts the camera to it.
#include "app/screens/rc_bar_layout.h"
#include "app/world/stage/sprite_viewport.h"
#include "engine/core/notify.h"
#include "engine/core/parent_control.h"
#include "engine/core/runtime_class.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class GPersistState;

class Thumbnail : public SpriteViewport {
    G_DECLARE_RUNTIME_CLASS()
    Thumbnail(const GRect& rect, const GNotification& notify);
    ~Thumbnail() override;
    bool OnClick(GPoint point, int flags) override;
    // The notification a click posts.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    GNotification mNotify;
};

class CameraBar : public ParentControl, public GNotifyTarget {
    G_DECLARE_RUNTIME_CLASS()
    static constexpr int kThumbCount = 6;
    static constexpr int kMaxAngles = 5;

    explicit CameraBar(RCBarDataHolder layout);
    ~CameraBar() override;

    // The room angles to show: none off the scene view.
    int CountCameras();
    // Every thumbnail's view again, shown when its index is within the count.
    void Refresh();
    void Draw(std::uint32_t target, const GRegion* clip) override;
    void Notify(int code) override;
    int GetHeight() const;
    // The names and their count; a loaded count never reaches past the names it came with.
    static bool PersistMembers(void* object, GPersistState& state, int version);

    RCBarDataHolder mLayout;
    std::array<std::unique_ptr<Thumbnail>, kThumbCount> mThumbs;
    std::vector<std::string> mCameraAngles;
    int mNumCameras = 0;
};
