// Live thumbnails of the scene and cuts to them.
#include "app/screens/camera_bar.h"

#include "app/screens/bar_sliders.h"
#include "app/screens/rc_bar_game.h"
#include "app/ui/cursor_scopes.h"
#include "app/ui/layer.h"
#include "app/ui/layer_mgr.h"

#include "engine/storage/container_persist.h"
#include "engine/storage/member_persist.h"

#include <algorithm>

namespace {
constexpr int kRenderEverything = 0xFFFF;
constexpr int kSupersample = 2;
// Held inside the right-click bar, the bar is never made by a load: no factory.
GRuntimeClass* const kCameraBarBases[] = {&ParentControl::sRuntimeClass,
                                          &GNotifyTarget::sRuntimeClass};
GRuntimeClass* const kThumbnailBases[] = {&SpriteViewport::sRuntimeClass};
} // namespace

GRuntimeClass Thumbnail::sRuntimeClass("Thumbnail", 1, sizeof(Thumbnail),
                                       GRuntimeClass::kDefaultOrder, nullptr,
                                       &Thumbnail::PersistMembers, nullptr, 1, kThumbnailBases);

GRuntimeClass CameraBar::sRuntimeClass("CameraBar", 2, sizeof(CameraBar),
                                       GRuntimeClass::kDefaultOrder, nullptr,
                                       &CameraBar::PersistMembers, nullptr, 2, kCameraBarBases);

Thumbnail::Thumbnail(const GRect& rect, const GNotification& notify)
    : SpriteViewport(rect, kModeSupersample), mNotify(notify) {
    // Paired with RemoveInstance in the destructor, so the class does not keep the address of a
    // dead thumbnail.
    sRuntimeClass.AddInstance(this);
}

Thumbnail::~Thumbnail() {
    sRuntimeClass.RemoveInstance(this);
}

bool Thumbnail::OnClick(GPoint, int) {
    // Sends a local copy, so the notification stays valid even if what it sets off destroys this
    // thumbnail.
    GNotification copy = mNotify;
    copy.Send();
    return true;
}

// The bar starts with its top at the screen's bottom edge. The base class is initialised first, so
// it can still read the layout before the move empties the parameter; from then on only mLayout
// may be used.
CameraBar::CameraBar(RCBarDataHolder layout)
    : ParentControl(GPoint(0, GetScreenRect().bottom), layout->mCamBackSprite),
      mLayout(std::move(layout)) {
    sRuntimeClass.AddInstance(this);
    const GRect& first = mLayout->mCamFirstRect;
    for (int i = 0; i < kThumbCount; ++i) {
        GRect r = first;
        // Lays the thumbnails out in rows of three: index 4 is in column 1 of row 1, one offset
        // right and one down from the first.
        r.Offset(mRect.left + (i % 3) * mLayout->mCamOffset.cx,
                 mRect.top + (i / 3) * mLayout->mCamOffset.cy);
        // The index doubles as the code that Notify receives on a click.
        mThumbs[i] = std::make_unique<Thumbnail>(r, GNotification(this, i));
        AddChildBack(mThumbs[i].get());
        mThumbs[i]->SetMode(SpriteViewport::kModeSupersample);
        mThumbs[i]->SetAntialiasScale(kSupersample, kSupersample);
        mThumbs[i]->SetRenderOptions(kRenderEverything);
        mThumbs[i]->ForceRedraw();
    }
    mNumCameras = CountCameras();
}

CameraBar::~CameraBar() {
    sRuntimeClass.RemoveInstance(this);
    // The children are taken out while the thumbnails still exist; mThumbs frees them only after
    // this body.
    for (auto& thumb : mThumbs)
        RemoveChild(thumb.get());
}

// Also refills mCameraAngles, which Refresh and Notify index. Outside a scene it returns 0 and
// leaves that list as it was. The list may be longer than the count, which stops at kMaxAngles.
int CameraBar::CountCameras() {
    RCBarGame& game = GetRCBarGame();
    if (game.GetCurrentLayerType() != kLayerScene)
        return 0;
    game.CollectRoomAngles(mCameraAngles);
    return std::min(static_cast<int>(mCameraAngles.size()), kMaxAngles);
}

void CameraBar::Refresh() {
    RCBarGame& game = GetRCBarGame();
    // A loaded or hostile count never reaches past the names.
    mNumCameras =
        std::clamp(mNumCameras, 0, std::min(static_cast<int>(mCameraAngles.size()), kMaxAngles));
    for (int i = 0; i < kThumbCount; ++i) {
        Thumbnail& thumb = *mThumbs[i];
        CameraAngleSpec view;
        // Thumbnail 0 is the ego's inspect view, so the room's angles start one later: thumbnail 3
        // shows mCameraAngles[2]. When no view is found, the thumbnail keeps the camera it had.
        const bool found = i == 0             ? game.GetEgoInspectAngle(view)
                           : i <= mNumCameras ? game.GetAngle(mCameraAngles[i - 1], view)
                                              : false;
        if (found) {
            thumb.SetCameraAngle(view);
            thumb.ForceRedraw();
        }
        // Thumbnail 0 passes even with no cameras, as 0 <= 0. With two cameras, thumbnails 0 to 2
        // are shown.
        const bool shown = i <= mNumCameras;
        if (shown != thumb.IsVisible())
            thumb.Show(shown);
    }
}

void CameraBar::Draw(std::uint32_t target, const GRegion* clip) {
    // The first thumbnail stands for all of them here. The draw is inside this block because the
    // busy scope ends with it.
    if (mThumbs[0]->NeedsRedraw() && mNumCameras > 0) {
        // Rendering the views takes long: game time stands still meanwhile.
        BusyScope busy;
        ParentControl::Draw(target, clip);
        return;
    }
    ParentControl::Draw(target, clip);
}

void CameraBar::Notify(int code) {
    RCBarGame& game = GetRCBarGame();
    // The bound is the list's size, which keeps code - 1 inside it. Code 0 asks for the ego's view
    // afresh instead of using the one in the thumbnail, and other codes do nothing.
    if (code >= 1 && code <= static_cast<int>(mCameraAngles.size())) {
        game.CutToAngle(mCameraAngles[code - 1]);
    } else if (code == 0) {
        CameraAngleSpec view;
        if (game.GetEgoInspectAngle(view))
            game.CutToView(view);
    }
}

int CameraBar::GetHeight() const {
    return SpriteHeight(mSprite);
}

bool CameraBar::PersistMembers(void* object, GPersistState& s, int) {
    auto* bar = static_cast<CameraBar*>(object);
    // The angles must be handled before the count, because the clamp after a load measures it
    // against the loaded list: a count of 5 with three angles becomes at most 3.
    bool ok = PersistSequence(s, "mCameraAngles", bar->mCameraAngles);
    ok = PersistInt(s, "mNumCameras", bar->mNumCameras, 0) && ok;
    if (!s.IsSaving())
        bar->mNumCameras = std::clamp(
            bar->mNumCameras, 0, std::min(static_cast<int>(bar->mCameraAngles.size()), kMaxAngles));
    return ok;
}

bool Thumbnail::PersistMembers(void* object, GPersistState& s, int) {
    // Saves the notification OnClick sends, which is the only field Thumbnail's own code adds
    // here.
    return static_cast<Thumbnail*>(object)->mNotify.Persist(s, "mNotify");
}
