// Cursor description bytes as a ".cur" file through the cursor manager's reader, and as the
// "Cursor" section of the game's configuration through the cursor's construction; then the
// cursor shows the description for 50 painter updates with paints. Without an engine object
// sprites name nothing and time stands at 0, so the updates run the timers' and fade's paths
// without any sprite work.
#include "app/ui/cursor.h"
#include "app/ui/cursor_mgr.h"
#include "engine/storage/config_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    std::unique_ptr<CursorSpec> look =
        CursorMgr::ReadLook("fuzz", text, "fuzz.cur", false, problems);
    ConfigFile config("game.cfg");
    config.Scan(text);
    CursorMgr cursors;
    {
        Cursor cursor(cursors, &config);
        cursor.SetCursorSpec(look.get());
        for (int i = 0; i < 50; ++i) {
            cursor.Update();
            cursor.GetRect(GPoint(i, i));
            cursor.Paint(0, GPoint(i, i));
            if (i == 10)
                cursor.BeginWait();
            if (i == 20)
                cursor.WakeUp();
        }
        cursor.EndWait();
    }
    GMouse::Get().SetShowCount(1);
    return 0;
}
