/*
 * Paces replayed frames and parses lists of times. The tick moves by the fixed step whatever the
 * wall clock says; lateness affects only the wait that is returned.
 */
#include "platform/os/replay_beat.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace plat {

std::uint32_t ReplayBeat::Frame(std::uint64_t wallMs) {
    mTick += kStepMs;
    // With 100 due, a frame at 110 moves the due time to 120 and waits 10. One at 121 is over a
    // step late, so the due time restarts there, becomes 141 and the wait is 20.
    if (!mBeating || mDueWallMs + kStepMs < wallMs) {
        mBeating = true;
        mDueWallMs = wallMs;
    }
    mDueWallMs += kStepMs;
    return mDueWallMs > wallMs ? static_cast<std::uint32_t>(mDueWallMs - wallMs) : 0u;
}

bool ParseMoments(const std::string& text, std::vector<std::uint32_t>& out, std::string& error) {
    std::vector<std::uint32_t> moments;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ',' || text[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = text.find_first_of(", ", at);
        const std::string word = text.substr(at, end == std::string::npos ? end : end - at);
        at = end == std::string::npos ? text.size() : end;
        // Digits only: strtoul would take a sign or blanks.
        if (word.size() > 10 || word.find_first_not_of("0123456789") != std::string::npos) {
            error = "not a moment in milliseconds: \"" + word + "\"";
            return false;
        }
        const unsigned long long value = std::strtoull(word.c_str(), nullptr, 10);
        if (value > 0xFFFFFFFFull) {
            error = "moment out of range: " + word;
            return false;
        }
        moments.push_back(static_cast<std::uint32_t>(value));
    }
    std::sort(moments.begin(), moments.end());
    // `out` is written only here, so a failed parse leaves the caller's list as it was.
    out = std::move(moments);
    return true;
}

} // namespace plat
