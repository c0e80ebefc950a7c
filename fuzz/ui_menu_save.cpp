// Saved menus, cyclers, list boxes, text boxes and captions, mutated, through their loading
// callbacks in both forms (the first byte picks the form); the loaded objects are then laid out,
// shown, driven by keys and the pointer, updated, drawn and deleted.
#include "app/screens/caption.h"
#include "app/ui/cycler_control.h"
#include "app/ui/list_box.h"
#include "app/ui/menu.h"
#include "app/ui/text_box.h"
#include "fuzz/fuzzer_flags.h"
#include "fuzz/persist_read.h"

#include <cstddef>
#include <cstdint>
#include <memory>

// Feeds one fuzz input to five kinds of UI object in turn, so a single run covers every reader
// with the same payload. Bit 0 of the first byte sets the form and the bytes after it go unchanged
// to each loader. Nothing passes from one object to the next. A broken selection or line count
// traps, which the fuzzer records as a crash.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz_support::PickInputsEvenly(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The form byte must exist before it is read; a lone byte still runs every loader, on an empty
    // payload.
    if (size < 1)
        return 0;
    const bool text = (data[0] & 1) != 0;
    {
        Menu menu{BroadcastTarget::LoadPath{}};
        ReadSavedInstance(data + 1, size - 1, text, "Menu",
                          [&](GPersistState& s) { Menu::PersistMembers(&menu, s, 1); });
        menu.Show(true);
        for (int key : {40, 40, 39, 38, 36, 35, 37, 13, 27})
            menu.OnKeyDown(key, 0);
        // Each step equals the delta passed with it: the pointer goes from (0, 0) to (63, 35) by
        // (9, 5).
        for (int i = 0; i < 8; ++i)
            menu.OnMouseMove(GPoint(i * 9, i * 5), GPoint(9, 5), 0);
        menu.OnClick(GPoint(12, 8), 0);
        // -1 is the only value allowed when there are no items; with three, 0 to 2 pass as well.
        if (menu.GetSelection() < -1 || menu.GetSelection() >= menu.GetItemCount())
            __builtin_trap();
    }
    CyclerControl cycler{BroadcastTarget::LoadPath{}};
    ReadSavedInstance(data + 1, size - 1, text, "CyclerControl",
                      [&](GPersistState& s) { CyclerControl::PersistMembers(&cycler, s, 1); });
    cycler.Show(true);
    for (int t = 0; t < 2000; t += 100)
        cycler.OnUpdate(t);
    {
        ListBox list{BroadcastTarget::LoadPath{}};
        list.SetRect(GRect(10, 10, 150, 110));
        ReadSavedInstance(data + 1, size - 1, text, "ListBox",
                          [&](GPersistState& s) { ListBox::PersistMembers(&list, s, 1); });
        list.Show(true);
        for (int key : {34, 35, 33, 36, 40, 38})
            list.OnKeyDown(key, 0);
        // Seven clicks, at y = 12, 26 and so on to 96, work down the list.
        for (int y = 12; y < 110; y += 14)
            list.OnClick(GPoint(40, y), 0);
        list.Draw(0, nullptr);
        if (list.GetSelectedIndex() < -1 || list.GetSelectedIndex() >= list.GetItemCount())
            __builtin_trap();
    }
    TextBox box{BroadcastTarget::LoadPath{}};
    box.SetRect(GRect(0, 0, 80, 40));
    ReadSavedInstance(data + 1, size - 1, text, "TextBox",
                      [&](GPersistState& s) { TextBox::PersistMembers(&box, s, 4); });
    box.Show(true);
    box.Draw(0, nullptr);
    {
        Caption caption{BroadcastTarget::LoadPath{}};
        ReadSavedInstance(data + 1, size - 1, text, "Caption",
                          [&](GPersistState& s) { Caption::PersistMembers(&caption, s, 3); });
        // Checked before Show and Draw, so a bad count from the saved data is caught at the load.
        if (caption.mNumLines < 0 || caption.mNumLines > Caption::kMaxLines)
            __builtin_trap();
        caption.Show(true);
        caption.SetLowerLeft(GPoint(0, 480));
        caption.Draw(0, nullptr);
    }
    return 0;
}
