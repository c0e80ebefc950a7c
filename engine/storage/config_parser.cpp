#include "engine/storage/config_parser.h"

#include "engine/storage/decimal_text.h"
#include "engine/storage/member_persist.h"

#include "engine/core/report_mgr.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_mgr.h"
#include "platform/os/file.h"
#include "platform/os/native_path.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\r' || c == '\n';
}

bool IsTrimmed(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string TrimRight(const char* from, const char* to) {
    while (to > from && IsTrimmed(to[-1]))
        --to;
    return std::string(from, to);
}

// The scan works on a cursor over [begin, end); every step checks the end, because
// the text may be a mapped region without a terminating NUL.
class Scanner {
public:
    Scanner(ConfigParser& parser, std::string_view text,
            void (*problem)(ConfigParser&, std::string_view, std::size_t, const char*))
        : mParser(parser), mText(text), mBegin(text.data()), mEnd(text.data() + text.size()),
          mProblem(problem) {
        if (const void* nul = std::memchr(mBegin, 0, text.size()))
            mEnd = static_cast<const char*>(nul);
    }

    void Run();

private:
    bool At(const char* p, char c) const { return p < mEnd && *p == c; }
    bool LineCommentAt(const char* p) const { return At(p, ';') || (At(p, '/') && At(p + 1, '/')); }
    bool BlockCommentAt(const char* p) const { return At(p, '/') && At(p + 1, '*'); }

    // Skips blanks; tells whether a line break was crossed.
    const char* SkipBlanks(const char* p, bool* crossedBreak = nullptr) const {
        bool crossed = false;
        while (p < mEnd && IsBlank(*p)) {
            crossed = crossed || *p == '\r' || *p == '\n';
            ++p;
        }
        if (crossedBreak)
            *crossedBreak = crossed;
        return p;
    }
    // Past the next line feed, or null when there is none.
    const char* SkipLine(const char* p) const {
        const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(mEnd - p));
        return lf ? static_cast<const char*>(lf) + 1 : nullptr;
    }
    // Past the "*/" closing a comment opened at p, or null when the text ends first.
    const char* SkipBlockComment(const char* p) {
        for (const char* q = p + 2; q + 1 < mEnd; ++q) {
            if (q[0] == '*' && q[1] == '/')
                return q + 2;
        }
        Report(p, "block comment without its end");
        return nullptr;
    }
    // Skips a comment at p (which must start one); null ends the scan.
    const char* SkipComment(const char* p) {
        if (BlockCommentAt(p))
            return SkipBlockComment(p);
        const char* next = SkipLine(p);
        // Every line an editor writes ends; a comment that runs into the end of the text is
        // where a copy that stopped early cut the file, and what it cut off (keys, whole
        // sections) would otherwise go missing without a word. A NUL has its own message.
        if (next == nullptr && mEnd == mText.data() + mText.size())
            Report(p, "comment without its line end: the text was cut short here");
        return next;
    }
    // A line at p that runs into the end of the text: read as it stands, and said, since the
    // rest of the file (keys, whole sections) went with the cut.
    void ReportIfCut(const char* p) {
        if (mEnd == mText.data() + mText.size())
            Report(p, "line without its line end: the text was cut short here");
    }
    void Report(const char* p, const char* what) {
        mProblem(mParser, mText, static_cast<std::size_t>(p - mBegin), what);
    }

    const char* Header(const char* open);
    const char* Entry(const char* item, const char* equals);

    ConfigParser& mParser;
    std::string_view mText;
    const char* mBegin;
    const char* mEnd;
    void (*mProblem)(ConfigParser&, std::string_view, std::size_t, const char*);
    std::string mSection;
};

void Scanner::Run() {
    // Damaged or binary data: what follows the byte is never read, and the line says so.
    if (mEnd != mText.data() + mText.size())
        Report(mEnd, "a NUL byte ends the text here, the rest is not read");
    const char* p = mBegin;
    while (p) {
        p = SkipBlanks(p);
        if (p >= mEnd)
            return;
        if (LineCommentAt(p) || BlockCommentAt(p)) {
            p = SkipComment(p);
            continue;
        }
        const char* q = p;
        for (;;) {
            if (q >= mEnd) {
                Report(p, "line without \"=\" ignored");
                ReportIfCut(p);
                return;
            }
            if (LineCommentAt(q) || BlockCommentAt(q)) {
                Report(p, "line without \"=\" ignored");
                p = SkipComment(q);
                break;
            }
            if (*q == '\n') {
                Report(p, "line without \"=\" ignored");
                p = q + 1;
                break;
            }
            if (*q == '[') {
                p = Header(q);
                break;
            }
            if (*q == '=') {
                p = Entry(p, q);
                break;
            }
            ++q;
        }
    }
}

const char* Scanner::Header(const char* open) {
    bool crossed = false;
    const char* name = SkipBlanks(open + 1, &crossed);
    if (crossed) {
        Report(open, "section header without \"]\" ignored");
        return name;
    }
    for (const char* q = name;;) {
        if (q >= mEnd) {
            Report(open, "section header without \"]\" ignored");
            return nullptr;
        }
        if (LineCommentAt(q) || BlockCommentAt(q)) {
            Report(open, "section header without \"]\" ignored");
            return SkipComment(q);
        }
        if (*q == '\n') {
            Report(open, "section header without \"]\" ignored");
            return q + 1;
        }
        if (*q == ']') {
            mSection = TrimRight(name, q);
            mParser.OnSection(mSection);
            const char* next = SkipLine(q);
            if (next == nullptr)
                ReportIfCut(open);
            return next;
        }
        ++q;
    }
}

const char* Scanner::Entry(const char* item, const char* equals) {
    std::string key = TrimRight(item, equals);
    if (key.empty()) {
        Report(item, "entry without a key ignored");
        return SkipLine(equals);
    }
    bool crossed = false;
    const char* v = SkipBlanks(equals + 1, &crossed);
    if (v >= mEnd) {
        // "key =" and the end: the value was cut off whole.
        if (!crossed)
            ReportIfCut(item);
        return nullptr;
    }
    if (crossed) {
        mParser.OnKeyValue(mSection, key, std::string());
        return v;
    }
    if (LineCommentAt(v) || BlockCommentAt(v))
        return v;
    const char* q = v;
    while (q < mEnd && *q != '\n') {
        // A comment mark ends the value only after white space, so "a;b" and web
        // addresses stay whole.
        if ((*q == ';' || (*q == '/' && At(q + 1, '/'))) && IsTrimmed(q[-1]))
            break;
        ++q;
    }
    if (const std::size_t huge = FindNumberPastInt(std::string_view(v, std::size_t(q - v)));
        huge != std::string_view::npos) {
        const std::string what = "\"" + key + "\" holds a number past the largest a value takes (" +
                                 std::to_string(INT32_MAX) + "), cut to it where read";
        Report(v + huge, what.c_str());
    }
    if (q >= mEnd)
        ReportIfCut(item);
    mParser.OnKeyValue(mSection, key, TrimRight(v, q));
    return q;
}

} // namespace

GRuntimeClass ConfigParser::sRuntimeClass("ConfigParser", 1, sizeof(ConfigParser), 100, nullptr,
                                          &ConfigParser::PersistMembers, nullptr, 0, nullptr);

bool ConfigParser::PersistMembers(void* object, GPersistState& state, int) {
    auto* self = static_cast<ConfigParser*>(object);
    bool ok = PersistString(state, "mFilename", self->mFilename, "");
    return PersistString(state, "mBasename", self->mBasename, "") && ok;
}

ConfigParser::ConfigParser(const char* filename, const char* basename)
    : mFilename(filename ? filename : "") {
    sRuntimeClass.AddInstance(this);
    if (basename) {
        mBasename = basename;
    } else {
        const std::size_t dot = mFilename.rfind('.');
        mBasename = dot == std::string::npos ? mFilename : mFilename.substr(0, dot);
    }
}

ConfigParser::~ConfigParser() {
    sRuntimeClass.RemoveInstance(this);
}

bool ConfigParser::Parse(bool reset) {
    if (reset)
        Clear();
    mProblems.clear();
    if (mFilename.find_first_of("/\\:") == std::string::npos) {
        // A bare name: whatever the current file manager finds under it.
        if (!gFileMgr)
            return false;
        GFileHandle file;
        gFileMgr->Open(file.Get(), mFilename.c_str(), GFileMgr::kModeRead);
        if (file.Value() == 0)
            return false;
        GFileRegion region;
        gFileMgr->MapRegion(region.Get(), file.Value(), 0, -1);
        int32_t length = 0;
        const void* data =
            region.Value() ? gFileMgr->GetRegionData(region.Value(), &length) : nullptr;
        if (!data || length < 0)
            return false;
        Scan(std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(length)));
    } else {
        // A path: straight from the disk, so it can be read before any file manager exists.
        plat::File file;
        if (!file.Open(plat::NativePath(mFilename), plat::OpenMode::ReadExisting))
            return false;
        const int64_t size = file.Size();
        plat::MappedView view;
        if (size <= 0 || static_cast<uint64_t>(size) > SIZE_MAX ||
            !view.Map(file, 0, static_cast<std::size_t>(size), plat::MapAccess::Read))
            return false;
        Scan(std::string_view(static_cast<const char*>(view.Data()), view.Length()));
    }
    for (const std::string& problem : mProblems)
        Report(kStreamSeriousError, 0, "%s\n", problem.c_str());
    return true;
}

void ConfigParser::Clear() {}

bool ConfigParser::OnSection(const std::string&) {
    return true;
}

bool ConfigParser::OnKeyValue(const std::string&, const std::string&, const std::string&) {
    return true;
}

void ConfigParser::Scan(std::string_view text) {
    Scanner scanner(*this, text,
                    [](ConfigParser& self, std::string_view all, std::size_t offset,
                       const char* what) { self.Problem(all, offset, what); });
    scanner.Run();
}

void ConfigParser::Problem(std::string_view text, std::size_t offset, const char* what) {
    if (mProblems.size() >= kMaxProblems)
        return;
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + offset, '\n'));
    mProblems.push_back((mFilename.empty() ? std::string("(text)") : mFilename) + "(" +
                        std::to_string(line) + "): " + what);
}
