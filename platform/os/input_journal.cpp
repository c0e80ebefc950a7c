/*
 * Turns input events into lines of decimal text and back, and reads and writes journal files in
 * that form. Reading goes from ReadInputJournal, which loads the file up to a size limit, to
 * ParseInputJournal, which checks it line by line. Results are gathered in locals and handed to
 * the caller only after the last line passes, so a failure changes nothing but the error text. The
 * writer uses the same Format functions, so the parser and they must change together.
 */
#include "platform/os/input_journal.h"

#include "platform/os/message_queue.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plat {

namespace {
// A journal line longer than this is not one.
constexpr std::size_t kMaxLine = 200;

// Accepts a word only if all of it is a decimal number within low and high, both included;
// otherwise value is left untouched. errno is cleared first because strtoll sets it on overflow
// but does not reset it on success.
bool ParseNumber(const std::string& word, long long low, long long high, long long& value) {
    if (word.empty() || word.size() > 20)
        return false;
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}
} // namespace

bool IsJournalledMessage(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

std::string FormatInputEvent(const InputEvent& e) {
    std::ostringstream line;
    // lParam is cut to its low 32 bits and written signed, so 0xFFFFFFFF comes out as -1.
    line << e.time << ' ' << e.message << ' ' << e.wParam << ' '
         << static_cast<long long>(static_cast<std::int32_t>(e.lParam));
    return line.str();
}

std::string FormatJournalScreen(const JournalScreen& screen) {
    return "screen " + std::to_string(screen.width) + " " + std::to_string(screen.height);
}

bool ParseInputJournal(const std::string& text, const std::string& name,
                       std::vector<InputEvent>& out, std::string& error, JournalScreen* screen,
                       std::vector<JournalScreenChange>* changes) {
    std::vector<InputEvent> events;
    JournalScreen madeOn;
    std::vector<JournalScreenChange> later;
    bool screenSaid = false;
    std::size_t start = 0;
    int lineNumber = 0;
    // Reads lineNumber by reference, so the message names the line being parsed, counted from 1
    // with blank and comment lines included.
    auto fail = [&](const char* what) {
        error = name + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack its newline.
        if (end == std::string::npos)
            end = text.size();
        ++lineNumber;
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Files with CRLF line ends are accepted too.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Checked before comments are skipped, so an overlong comment fails as well.
        if (line.size() > kMaxLine)
            return fail("line too long");
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        // An event has four words; the fifth slot is there to notice a surplus word, which makes
        // count 5 and fails the line.
        std::string w[5];
        int count = 0;
        while (count < 5 && words >> w[count])
            ++count;
        if (count > 0 && w[0] == "screen") {
            long long width = 0, height = 0;
            if (count != 3 || !ParseNumber(w[1], 1, kMaxJournalScreenSide, width) ||
                !ParseNumber(w[2], 1, kMaxJournalScreenSide, height))
                return fail("expected: screen width height");
            const JournalScreen said{static_cast<int>(width), static_cast<int>(height)};
            // Said first before the points it places, and again where it changed; of two said
            // with no event between them, the later holds.
            if (!screenSaid && !events.empty())
                return fail("the first screen is said before the first event");
            screenSaid = true;
            // A size said after three events is stored with firstEvent 3, the index of the fourth
            // event, the first one it applies to. If another size follows before that event, it
            // replaces the stored one.
            if (events.empty())
                madeOn = said;
            else if (!later.empty() && later.back().firstEvent == events.size())
                later.back().screen = said;
            else
                later.push_back({events.size(), said});
            continue;
        }
        if (count != 4)
            return fail("expected: time message wParam lParam");
        long long time = 0, message = 0, wParam = 0, lParam = 0;
        if (!ParseNumber(w[0], 0, 0xFFFFFFFFLL, time))
            return fail("bad time");
        if (!ParseNumber(w[1], 0, 0xFFFF, message) ||
            !IsJournalledMessage(static_cast<UINT>(message)))
            return fail("not an input message");
        if (!ParseNumber(w[2], 0, 0xFFFFFFFFLL, wParam))
            return fail("bad wParam");
        if (!ParseNumber(w[3], -2147483648LL, 0xFFFFFFFFLL, lParam))
            return fail("bad lParam");
        // Equal times are allowed, so several events may share one tick.
        if (!events.empty() && static_cast<std::uint32_t>(time) < events.back().time)
            return fail("time goes backwards");
        if (events.size() >= kMaxJournalEvents)
            return fail("too many events");
        InputEvent e;
        e.time = static_cast<std::uint32_t>(time);
        e.message = static_cast<UINT>(message);
        e.wParam = static_cast<WPARAM>(wParam);
        // Both spellings of a negative value end up the same: -1 and 4294967295 each become -1,
        // which matches what FormatInputEvent writes.
        e.lParam =
            static_cast<LPARAM>(static_cast<std::int32_t>(static_cast<std::uint32_t>(lParam)));
        events.push_back(e);
    }
    out = std::move(events);
    if (screen != nullptr)
        *screen = madeOn;
    if (changes != nullptr)
        *changes = std::move(later);
    return true;
}

bool ReadInputJournal(const std::string& path, std::vector<InputEvent>& out, std::string& error,
                      JournalScreen* screen, std::vector<JournalScreenChange>* changes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be opened";
        return false;
    }
    // Bounded: a journal is at most its events' lines.
    const std::size_t limit = kMaxJournalEvents * 48;
    std::string text;
    char buffer[65536];
    // The final read usually comes up short and fails, yet gcount still tells how many bytes it
    // delivered; without that test the file's tail would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > limit) {
            error = path + ": too large";
            return false;
        }
    }
    return ParseInputJournal(text, path, out, error, screen, changes);
}

InputJournalWriter::~InputJournalWriter() {
    if (mFile != nullptr)
        std::fclose(mFile);
}

bool InputJournalWriter::Open(const std::string& path) {
    if (mFile != nullptr)
        std::fclose(mFile);
    // An existing file is emptied. If this fails, mFile is null and later writes do nothing.
    mFile = std::fopen(path.c_str(), "w");
    return mFile != nullptr;
}

void InputJournalWriter::WriteScreen(const JournalScreen& screen) {
    if (mFile == nullptr)
        return;
    std::fprintf(mFile, "%s\n", FormatJournalScreen(screen).c_str());
    std::fflush(mFile);
}

void InputJournalWriter::Write(const InputEvent& event) {
    if (mFile == nullptr)
        return;
    std::fprintf(mFile, "%s\n", FormatInputEvent(event).c_str());
    std::fflush(mFile);
}

} // namespace plat
