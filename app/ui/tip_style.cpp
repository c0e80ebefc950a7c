/*
 * Turns a tip style file into a TipStyle and carries on past values it cannot read. ReadTipStyle
 * loads the file and logs the problems; ParseTipStyle sets the starting values and then has
 * StyleReader fetch one key after another. The reader cuts numbers to their range and adds a
 * message with the line for what did not read. A missing number, colour or margin key leaves its
 * field alone, so the starting value stands.
 */
#include "app/ui/tip_style.h"

#include "engine/core/string_utils.h"
#include "engine/core/ventrix.h"
#include "engine/storage/config_file.h"
#include "engine/storage/file_handle.h"
#include "engine/storage/file_mgr.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace {
// A style is a handful of lines; anything longer is not one.
constexpr std::int32_t kMaxTipFile = 64 * 1024;

// The carriage return is cut only at the back, where it stays when a line ending in "\r\n" is
// split at the newline.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The line (from 1) of the last "key = ..." line for the key, 0 when none is found.
int LineOfKey(std::string_view text, const std::string& key) {
    int line = 0;
    int found = 0;
    std::size_t start = 0;
    // On the last line end equals the text's size, so start becomes size + 1 and the loop stops.
    // An empty text still gets one pass.
    while (start <= text.size()) {
        ++line;
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view whole = text.substr(start, end - start);
        const std::size_t eq = whole.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view k = Trim(whole.substr(0, eq));
            // Case does not matter, so "SHOW DELAY" matches "Show Delay". The sizes are compared
            // first because std::equal reads as many characters of key as k has.
            if (k.size() == key.size() &&
                std::equal(k.begin(), k.end(), key.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                }))
                found = line;
        }
        start = end + 1;
    }
    return found;
}

class StyleReader {
public:
    // The parser's problems replace the style's list, so the reader must be built before anything
    // else is added to it.
    StyleReader(const std::string& fileName, std::string_view text, TipStyle& style)
        : mFileName(fileName), mText(text), mStyle(style), mFile(fileName.c_str()) {
        mFile.Scan(text);
        mStyle.mProblems = mFile.GetProblems();
    }

    // Read as every number of the game's descriptive files is (digits up to the first other
    // character, none reading as 0); a text that is not one whole number is also reported.
    void Int(const char* key, int& out, int low, int high) {
        if (!mFile.HasKey(key))
            return;
        const int value = mFile.GetInt(key, out);
        std::string text;
        mFile.FindString(key, text);
        std::string_view digits = Trim(text);
        // from_chars does not accept a leading plus, so it is removed; a lone "+" stays and is
        // reported as no number.
        if (digits.size() > 1 && digits.front() == '+')
            digits.remove_prefix(1);
        long long wide = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), wide);
        // The text is parsed a second time only to check it: "12ms" stops at the "m", so it is
        // reported while the 12 is kept. The wider type catches 3000000000, which no int can
        // equal. An empty value passes without a message.
        if (!digits.empty() &&
            (error != std::errc() || end != digits.data() + digits.size() || wide != value))
            Bad(key, ("is not a whole number; read as " + std::to_string(value)).c_str());
        if (value < low || value > high)
            Bad(key, "is out of range and was cut to it");
        out = std::clamp(value, low, high);
    }

    void Color(const char* key, std::uint32_t& out) {
        if (!mFile.HasKey(key))
            return;
        unsigned value = 0;
        // A colour that cannot be read leaves the field at its former value; a good one is cut to
        // its low three bytes.
        if (!mFile.FindColor(key, value))
            Bad(key, "is not a red/green/blue colour");
        else
            out = value & 0xFFFFFF;
    }

    void Margins(const char* key, GRect& out) {
        if (!mFile.HasKey(key))
            return;
        GRect value;
        if (!mFile.FindRect(key, value)) {
            Bad(key, "is not four margins left,top,right,bottom");
            return;
        }
        // The pointers let the loop cut the four margins in place: 3, 80, 3 and -1 become 3, 64, 3
        // and 0, with one message for them all.
        std::array<int*, 4> parts = {&value.left, &value.top, &value.right, &value.bottom};
        bool cut = false;
        for (int* part : parts) {
            const int clamped = std::clamp(*part, 0, TipStyle::kMaxMargin);
            cut |= clamped != *part;
            *part = clamped;
        }
        if (cut)
            Bad(key, "is out of range and was cut to it");
        out = value;
    }

    void String(const char* key, std::string& out) { mFile.FindString(key, out); }

private:
    // The cap also bounds the work, since LineOfKey searches the whole text again for each
    // message.
    void Bad(const std::string& key, const char* what) {
        if (mStyle.mProblems.size() >= ConfigParser::kMaxProblems)
            return;
        mStyle.mProblems.push_back(mFileName + ":" + std::to_string(LineOfKey(mText, key)) +
                                   ": \"" + key + "\" " + what);
    }

    // The name, text and style are only referred to, so they must outlive the reader.
    const std::string& mFileName;
    std::string_view mText;
    TipStyle& mStyle;
    ConfigFile mFile;
};

// An empty file counts as read, so it gets the defaults of a readable file. A short read returns
// false with out already resized, so out is usable only after true.
bool ReadWhole(const std::string& fileName, std::string& out) {
    if (!gFileMgr)
        return false;
    GFileHandle file;
    gFileMgr->Open(file.Get(), fileName.c_str(), GFileMgr::kModeRead);
    if (file.Value() == 0)
        return false;
    const std::int32_t size = gFileMgr->GetSize(file.Value());
    if (size < 0 || size > kMaxTipFile)
        return false;
    out.resize(static_cast<std::size_t>(size));
    return size == 0 || gFileMgr->Read(file.Value(), out.data(), 1, size) == size;
}
} // namespace

TipStyle ParseTipStyle(const std::string& fileName, std::string_view text) {
    TipStyle style;
    // A readable file starts from its own defaults, not those of a missing one.
    style.mQuickShowDelay = 0;
    style.mShowDelay = 0;
    style.mHideDelay = 0;
    StyleReader reader(fileName, text, style);
    reader.String("Font Name", style.mFontName);
    reader.Int("Quick Show Delay", style.mQuickShowDelay, 0, TipStyle::kMaxDelay);
    reader.Int("Show Delay", style.mShowDelay, 0, TipStyle::kMaxDelay);
    reader.Int("Hide Delay", style.mHideDelay, 0, TipStyle::kMaxDelay);
    // A hide delay of 0, be it missing, written or cut from a negative number, becomes the longest
    // one, 3600000.
    if (style.mHideDelay == 0)
        style.mHideDelay = TipStyle::kMaxDelay;
    reader.String("Background Bitmap", style.mBackgroundBitmap);
    reader.Color("Background Color", style.mBackgroundColor);
    reader.Color("Border Color", style.mBorderColor);
    reader.Margins("Text Border", style.mTextBorder);
    return style;
}

TipStyle ReadTipStyle(const std::string& name) {
    const std::string fileName = name + ".tip";
    std::string text;
    // A file that cannot be read gives TipStyle's own defaults, such as a show delay of 1000, and
    // no entry in mProblems.
    if (!ReadWhole(fileName, text))
        return TipStyle();
    TipStyle style = ParseTipStyle(fileName, text);
    if (Ventrix* engine = GetEngine())
        for (const std::string& problem : style.mProblems)
            engine->LogError("%s", problem.c_str());
    return style;
}
