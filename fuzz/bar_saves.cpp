// Saved parts of the right-click bar, mutated, through their loading callbacks in both forms
// (the first byte picks the form): the bar's own members, a camera thumbnail's cut and a
// graphics bar's list. The bar then shows its camera views and has them clicked; the list is
// laid out again, pointed at, released on and drawn. A loaded list keeps a row per item, its
// box as high as its rows and never left of the screen's margin.
#include "app/screens/selection_box.h"
#include "app/ui/mouse_trap.h"
#include "engine/display/font.h"
#include "fuzz/fuzzer_flags.h"
#include "fuzz/persist_read.h"
#include "fuzz/rc_bar_stage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

class FuzzGame : public FuzzBarGame {
public:
    void CollectRoomAngles(std::vector<std::string>& names) override {
        names.insert(names.end(), {"a", "b"});
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::PickInputsEvenly(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 16384)
        return 0;
    const bool text = (data[0] & 1) != 0;
    FuzzGame game;
    WithRCBar(game, ReadRCBarLayout(), GPoint(320, 200), [&](RCBarPopper&, RCBar& bar) {
        ReadSavedInstance(data + 1, size - 1, text, "RCBar",
                          [&](GPersistState& s) { RCBar::PersistMembers(&bar, s, 5); });
        Check(bar.mTopLayer >= -1 && bar.mTopLayer < 16);
        for (auto& thumb : bar.mCameraBar.mThumbs)
            ReadSavedInstance(data + 1, size - 1, text, "Thumbnail", [&](GPersistState& s) {
                Thumbnail::PersistMembers(thumb.get(), s, 1);
            });
        bar.ToggleCameraBar();
        for (auto& thumb : bar.mCameraBar.mThumbs)
            thumb->OnClick(GPoint(), 0);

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
    });
    return 0;
}
