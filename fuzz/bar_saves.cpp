// Saved parts of the right-click bar, mutated, through their loading callbacks in both forms
// (the first byte picks the form): the bar's own members, a camera thumbnail's cut and a
// graphics bar's list. The bar then shows its camera views and has them clicked; the list is
// laid out again, pointed at, released on and drawn. A loaded list keeps a row per item, its
// box as high as its rows and never left of the screen's margin.
//
// One bar serves every input: building and tearing down its tree of sub-bars, buttons and
// pictures was most of an input's time, and an input only changes what its save holds. Each
// input first loads the saves the bar wrote of itself when it was popped, so it starts from
// the state a freshly popped bar has, and closes the camera views it opened; a bar that does
// not end an input as it began is closed and popped again for the next.
#include "app/screens/selection_box.h"
#include "app/ui/mouse_trap.h"
#include "engine/display/font.h"
#include "fuzz/fuzzer_flags.h"
#include "fuzz/persist_read.h"
#include "fuzz/rc_bar_stage.h"
#include "tests/support/persist_roundtrip.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class FuzzGame : public FuzzBarGame {
public:
    void CollectRoomAngles(std::vector<std::string>& names) override {
        names.insert(names.end(), {"a", "b"});
    }
};

std::string SaveBar(RCBar& bar) {
    return PersistWrite(false, "RCBar",
                        [&](GPersistState& s) { RCBar::PersistMembers(&bar, s, 5); });
}

std::string SaveThumbnail(Thumbnail& thumb) {
    return PersistWrite(false, "Thumbnail",
                        [&](GPersistState& s) { Thumbnail::PersistMembers(&thumb, s, 1); });
}

void Load(const std::string& save, const char* name, bool (*members)(void*, GPersistState&, int),
          void* object, int version) {
    ReadSavedInstance(reinterpret_cast<const std::uint8_t*>(save.data()), save.size(), false, name,
                      [&](GPersistState& s) { members(object, s, version); });
}

// The bar popped over a pushed layer, with the saves it wrote of itself then.
class KeptBar {
public:
    KeptBar() {
        SetRCBarGame(&mGame);
        mLayer.Show(true);
        mLayer.Push(2);
        mPopper.mLayout = ReadRCBarLayout();
        mPopper.OnRightClick(GPoint(320, 200), 0);
        RCBar& bar = Bar();
        mRect = bar.GetRect();
        mBarSave = SaveBar(bar);
        for (std::size_t i = 0; i < bar.mCameraBar.mThumbs.size(); ++i)
            mThumbSaves[i] = SaveThumbnail(*bar.mCameraBar.mThumbs[i]);
    }
    ~KeptBar() {
        mPopper.CloseBar();
        mLayer.Pop();
        SetRCBarGame(nullptr);
    }
    RCBar& Bar() { return *mPopper.GetRCBar(); }
    // The bar as it was popped: its members and its thumbnails' cuts loaded from its own saves.
    void Restore() {
        RCBar& bar = Bar();
        Load(mBarSave, "RCBar", &RCBar::PersistMembers, &bar, 5);
        for (std::size_t i = 0; i < bar.mCameraBar.mThumbs.size(); ++i)
            Load(mThumbSaves[i], "Thumbnail", &Thumbnail::PersistMembers,
                 bar.mCameraBar.mThumbs[i].get(), 1);
    }
    // True when the bar ends the input in the place and size it was popped at, with its camera
    // and options views closed and the interface holding the bottom layer and the bar's layer.
    bool AtRest() {
        RCBar* bar = mPopper.GetRCBar();
        if (bar == nullptr || bar->GetRect() != mRect || bar->mCameraBar.IsVisible() ||
            bar->mOptionsBar.IsVisible())
            return false;
        InterfaceMgr& ui = *fuzz_support::KeptApp().mInterfaceMgr;
        return ui.GetLayerStack().size() == 2 && ui.GetCurrentLayer() == &mLayer &&
               ui.GetMouseCapture() == nullptr && ui.GetKeyCapture() == nullptr;
    }

private:
    FuzzGame mGame;
    Layer mLayer{GRect(0, 0, 640, 480)};
    RCBarPopper mPopper;
    GRect mRect;
    std::string mBarSave;
    std::array<std::string, CameraBar::kThumbCount> mThumbSaves;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::PickInputsEvenly(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 16384)
        return 0;
    fuzz_support::KeptApp();
    static std::unique_ptr<KeptBar> kept;
    if (kept == nullptr)
        kept = std::make_unique<KeptBar>();
    kept->Restore();
    RCBar& bar = kept->Bar();
    const bool text = (data[0] & 1) != 0;
    ReadSavedInstance(data + 1, size - 1, text, "RCBar",
                      [&](GPersistState& s) { RCBar::PersistMembers(&bar, s, 5); });
    Check(bar.mTopLayer >= -1 && bar.mTopLayer < 16);
    for (auto& thumb : bar.mCameraBar.mThumbs)
        ReadSavedInstance(data + 1, size - 1, text, "Thumbnail",
                          [&](GPersistState& s) { Thumbnail::PersistMembers(thumb.get(), s, 1); });
    bar.ToggleCameraBar();
    for (auto& thumb : bar.mCameraBar.mThumbs)
        thumb->OnClick(GPoint(), 0);
    {
        const GNotification abort(&bar, 106);
        SelectionDisplayBox box(GPoint(2 + data[0] * 3 % 600, 100), GSize(60, 0), &abort);
        box.AddItem(SelectionItem{"640 x 480", GNotification(&bar, 512)});
        box.AddToLayer();
        ReadSavedInstance(data + 1, size - 1, text, "SelectionDisplayBox", [&](GPersistState& s) {
            SelectionDisplayBox::PersistMembers(&box, s, 2);
        });
        Check(box.GetRowCount() == static_cast<int>(box.mItems.size()));
        Check(box.GetRect().left >= 2);
        if (box.mpFont != nullptr) {
            const int e = box.mpFont->GetLineExtra();
            const int h = box.mpFont->GetLineStep() - e;
            Check(box.GetRect().GetSize().cy == box.GetRowCount() * (h + e) + 2 * e);
        }
        for (int i = 0; i < box.GetRowCount() && i < 64; ++i) {
            const GRect r = box.GetRow(i).GetRect();
            const GPoint centre((r.left + r.right) / 2, (r.top + r.bottom) / 2);
            box.OnMouseOver(centre);
            box.OnLButtonUp(centre);
        }
        box.Draw(0, nullptr);
        box.Notify(MouseTrap::kReportCode);
    }
    // The camera views the input opened close again, as a second click on their button does.
    if (bar.mCameraBar.IsVisible())
        bar.ToggleCameraBar();
    if (!kept->AtRest()) {
        kept.reset();
        fuzz_support::CheckInterfaceAtRest(*fuzz_support::KeptApp().mInterfaceMgr);
    }
    return 0;
}
