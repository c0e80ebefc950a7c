// Script commands that change the place and the time block. Each change waits for the current
// action to end (the waiter), so an action's own script moves the player after it.
#include "app/actions/locations.h"
#include "app/actors/time_blocks.h"
#include "app/world/base/world_roots.h"
#include "app/world/script/generics.h"
#include "app/world/stage/stage_mgr.h"

#include <cctype>
#include <string>

namespace {
// Turns location and time codes from scripts into ids and passes them to the warp methods, which
// hand the change to the waiter. Codes are resolved first, so a bad one returns 1 with nothing
// queued. An id of 0 means that this part stays as it is, which is why the lookups accept only ids
// above 0.
bool Location(const char* code, int& location) {
    return code != nullptr && FindLocationByCode(code, location) && location > 0;
}

bool TimeBlock(const char* code, int& block) {
    return code != nullptr && FindTimeBlockByCode(code, block) && block > 0;
}

// The cast matters because isspace is undefined for negative values, which a plain char may hold.
bool Space(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The next `length` characters after white space.
std::string ReadCode(std::string_view& text, std::size_t length) {
    while (!text.empty() && Space(text.front()))
        text.remove_prefix(1);
    // A text shorter than length gives a shorter code instead of an error, and the lookup then
    // decides. The caller's view moves past what was read.
    std::string code(text.substr(0, length));
    text.remove_prefix(code.size());
    return code;
}
} // namespace

// Accepts one code or both in either order, with or without white space between them. "ABC102P"
// splits into "ABC" and "102P", and "102P ABC" gives the same pair. On false the outputs may be
// partly filled, so callers must not use them.
bool Generics::ParseWarp(std::string_view text, int& location, int& timeBlock) {
    location = timeBlock = 0;
    while (!text.empty() && Space(text.front()))
        text.remove_prefix(1);
    if (text.empty())
        return false;
    // The first character decides the order: a letter starts a three-character location, a digit a
    // four-character time.
    const bool locationFirst = std::isalpha(static_cast<unsigned char>(text.front())) != 0;
    if (!locationFirst && !std::isdigit(static_cast<unsigned char>(text.front())))
        return false;
    const std::string first = ReadCode(text, locationFirst ? 3 : 4);
    if (!(locationFirst ? Location(first.c_str(), location) : TimeBlock(first.c_str(), timeBlock)))
        return false;
    // Nothing after the first code keeps the other part; white space alone reads an empty code.
    if (text.empty())
        return true;
    const std::string second = ReadCode(text, locationFirst ? 4 : 3);
    return locationFirst ? TimeBlock(second.c_str(), timeBlock)
                         : Location(second.c_str(), location);
}

int Generics::SetLocation(GNotification* notify, const char* code) {
    int location = 0;
    if (!Location(code, location))
        return 1;
    WarpTo(notify, location, false);
    return 0;
}

int Generics::SetLocationTime(GNotification* notify, const char* code, const char* time) {
    int location = 0, block = 0;
    // Both codes must be good before the warp is queued, so a bad time does not leave the player
    // moved in place only.
    if (!Location(code, location) || !TimeBlock(time, block))
        return 1;
    WarpToLocationTime(notify, location, block, false);
    return 0;
}

int Generics::SetTime(GNotification* notify, const char* time) {
    int block = 0;
    if (!TimeBlock(time, block))
        return 1;
    WarpToTime(notify, block, false);
    return 0;
}

int Generics::WarpCommand(GNotification* notify, const char* text, bool force) {
    int location = 0, block = 0;
    if (text == nullptr || !ParseWarp(text, location, block))
        return 1;
    WarpToLocationTime(notify, location, block, force);
    return 0;
}

int Generics::Warp(GNotification* notify, const char* text) {
    return WarpCommand(notify, text, false);
}

int Generics::ReEnter(GNotification* notify) {
    StageMgr* stages = GetStageMgr();
    if (stages == nullptr)
        return 1;
    // The target is the present place and time, and force is true here, while the other named
    // commands pass false.
    WarpToLocationTime(notify, stages->GetLocation(), stages->GetTimeBlock(), true);
    return 0;
}
