/*
 * Turns what a layout file says into what a panel can show: command names into key text, font and
 * sprite names into fonts and frames, sizes and offsets into bounded places. OpenLayout comes
 * first and leaves the unnamed section current. ReadUIKeyType, BoundKey and KeyDisplayText then
 * run in that order, from a command's name to its key's text. The functions share no state but the
 * section selected in the ConfigFile they are given.
 */
#include "app/screens/help_keys.h"

#include "app/ui/appearance_util.h"
#include "app/ui/interface_mgr.h"
#include "app/ui/layer.h"
#include "app/world/base/game_enums.h"
#include "app/world/game/ui_translator.h"
#include "engine/core/report_mgr.h"
#include "engine/core/text_parsers.h"
#include "engine/display/font_mgr.h"
#include "engine/storage/config_file.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>

bool IsCharacterKey(int code) {
    return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9');
}

std::string KeyDisplayText(int code, const ConfigFile& keyboard) {
    // Code 72 gives "H" without a look at the file; a lower-case 'a' (97) is no character key and
    // goes by its name.
    if (IsCharacterKey(code))
        return std::string(1, static_cast<char>(code));
    const char* name = GetKeyName(code);
    if (name == nullptr || *name == '\0')
        return std::string();
    // The file is read with its unnamed section current, and kept so.
    return keyboard.GetString(name, "");
}

int ReadUIKeyType(const ConfigFile& layout, const char* file) {
    const std::string name = layout.GetString("KeyCode", "");
    if (name.empty())
        return -1;
    int type = -1;
    // The table's entries past the commands would index past the key table.
    if (kUIKeyType.FromString(name.c_str(), type) && type >= 0 && type < UIKeyType_Count)
        return type;
    Report(kStreamSeriousError, 0, "%s.txt [%s]: \"KeyCode\" '%s' names no command.\n", file,
           layout.GetSectionName().c_str(), name.c_str());
    return -1;
}

int BoundKey(int type) {
    InterfaceMgr* ui = GetInterfaceMgr();
    const UITranslator* keys = ui != nullptr ? ui->GetUITranslator() : nullptr;
    return keys != nullptr ? keys->GetKey(type) : 0;
}

Font* LayoutFont(const std::string& name) {
    FontMgr* fonts = GetFontMgr();
    if (fonts == nullptr)
        return nullptr;
    // Without a file manager the check is skipped and a non-empty name counts as present.
    const bool present =
        !name.empty() && (gFileMgr == nullptr || gFileMgr->Exists((name + ".fon").c_str()));
    return fonts->GetFont(present ? name.c_str() : nullptr);
}

bool OpenLayout(std::unique_ptr<ConfigFile>& file, const char* what, const char* base) {
    const std::string name = std::string(base) + ".txt";
    file = std::make_unique<ConfigFile>(name.c_str(), base);
    if (!file->Parse(true)) {
        Report(kStreamSeriousError, 0, "Unable to find/load/read %s layout file '%s'.\n", what,
               base);
        // A null pointer is how callers later tell that the layout is missing.
        file.reset();
        return false;
    }
    // Problems found in a file that could be read are reported but do not fail the opening.
    for (const std::string& problem : file->GetProblems())
        Report(kStreamSeriousError, 0, "%s\n", problem.c_str());
    file->SetSection("");
    return true;
}

std::unique_ptr<AppearanceUtil> MakePanelFrame(Control* control, const ConfigFile& file) {
    auto frame = std::make_unique<AppearanceUtil>();
    frame->SetControl(control);
    frame->SetFrameSprites(file.GetString("TLCornerSprite", "help_box_corner_tl").c_str(),
                           file.GetString("BRCornerSprite", "help_box_corner_br").c_str(),
                           file.GetString("BLCornerSprite", "help_box_corner_bl").c_str(),
                           file.GetString("TRCornerSprite", "help_box_corner_tr").c_str(),
                           file.GetString("SideSprite", "help_box_side").c_str(),
                           file.GetString("TopSprite", "help_box_top").c_str());
    // An "Alpha" of 1.7 is held at 1. The sprites and colour must be set before Rebuild makes the
    // frame from them.
    frame->SetColorBackground(file.GetColor("BackColor", 0),
                              std::clamp(file.GetFloat("Alpha", 0.5f), 0.0f, 1.0f));
    frame->Rebuild();
    return frame;
}

GRect CentredPanel(GSize size, int maxSize) {
    // Bounded before the subtraction below. A 320 x 240 panel on an 800 x 600 screen gets left 240
    // and top 180; one wider than the screen gets a negative left.
    size.cx = std::clamp(size.cx, 0, maxSize);
    size.cy = std::clamp(size.cy, 0, maxSize);
    const GRect screen = GetScreenRect();
    const int left = (screen.right - screen.left - size.cx) / 2;
    const int top = (screen.bottom - screen.top - size.cy) / 2;
    return GRect(left, top, left + size.cx, top + size.cy);
}

GPoint PanelPlace(GPoint origin, GPoint offset, int reach) {
    // With a reach of 4096, an offset of 10000 adds 4096 and one of -10000 takes 4096 away.
    return GPoint(origin.x + std::clamp(offset.x, -reach, reach),
                  origin.y + std::clamp(offset.y, -reach, reach));
}
