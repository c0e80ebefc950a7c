/*
 * Parses a line of name=value pieces into a table sorted by name, without allocating a string for
 * each. SetText copies the text into one buffer, cuts it at semicolons outside quotes and writes
 * NULs into the buffer, so that names and values can be handed out as plain C strings. Sorting
 * then brings equal names together, the last one wins, and Find can search by halves. Pointers
 * handed out hold only until the next SetText.
 */
#include "engine/storage/attribute_parser.h"

#include "engine/core/string_utils.h"

#include <algorithm>
#include <string_view>

namespace {

void StripComments(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size()) {
            if (text[i + 1] == '/')
                break;
            if (text[i + 1] == '*') {
                const std::size_t close = text.find("*/", i + 2);
                if (close == std::string_view::npos)
                    break;
                i = close + 1;
                continue;
            }
        }
        out += text[i];
    }
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpaceChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSpaceChar(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace

void GAttributeParser::SetText(const char* text) {
    SetText(text != nullptr ? std::string_view(text) : std::string_view());
}

void GAttributeParser::SetText(std::string_view text) {
    // Cleared first because the entries point into mText, which is about to be overwritten.
    mValues.clear();
    text = text.substr(0, text.find('\0'));
    if (text.empty())
        return;
    // Member lines rarely hold a comment; only those are cleaned.
    if (text.find('/') != std::string_view::npos)
        StripComments(text, mText);
    else
        mText.assign(text);
    // The entries keep addresses inside this buffer, so mText must not change size from here on.
    char* const base = mText.data();
    const std::size_t size = mText.size();
    std::size_t start = 0;
    bool quoted = false;
    // The loop runs one step past the last character so that a final piece without a semicolon is
    // also taken.
    for (std::size_t i = 0; i <= size; ++i) {
        const bool end = i == size;
        if (!end && quoted && base[i] == '\\') {
            // An escaped character never closes the quote, not even an escaped backslash
            // before the closing quote.
            ++i;
            continue;
        }
        if (!end && base[i] == '"') {
            quoted = !quoted;
            continue;
        }
        if (!end && (quoted || base[i] != ';'))
            continue;
        // For a=1;b="x;y";c the semicolon inside the quotes is skipped, giving the pieces a=1,
        // b="x;y" and c. The quotes stay in the value.
        const std::string_view piece(base + start, std::min(i, size) - start);
        start = i + 1;
        // Only the first '=' splits, so a=b=c gives a the value b=c. Without any, the whole piece
        // is the name.
        const std::size_t equals = piece.find('=');
        const std::string_view name = Trim(piece.substr(0, equals));
        if (name.empty())
            continue;
        const std::string_view value =
            equals == std::string_view::npos ? std::string_view() : Trim(piece.substr(equals + 1));
        // Both ends lie at or before this piece's separator, which has been read: the NULs
        // change nothing still to be parsed.
        base[name.data() + name.size() - base] = '\0';
        // A name without a value gets "" and not null, so Find can tell it from a missing
        // attribute.
        const char* valueText = "";
        if (!value.empty()) {
            // For the last piece this may be the string's own terminator, where writing a NUL is
            // allowed.
            base[value.data() + value.size() - base] = '\0';
            valueText = value.data();
        }
        mValues.emplace_back(name, valueText);
    }
    // A later piece with the same name replaces the earlier one. Lines of a few
    // attributes, the usual kind, are sorted in place without stable_sort's buffer.
    const auto less = [](const auto& a, const auto& b) {
        return CompareNoCase(a.first, b.first) < 0;
    };
    if (mValues.size() <= 16) {
        for (std::size_t i = 1; i < mValues.size(); ++i) {
            // Only a strictly smaller name moves forward, so equal names stay in text order, which
            // the next step relies on.
            for (std::size_t j = i; j > 0 && less(mValues[j], mValues[j - 1]); --j)
                std::swap(mValues[j], mValues[j - 1]);
        }
    } else {
        std::stable_sort(mValues.begin(), mValues.end(), less);
    }
    // Keeps the last entry of each run of equal names and closes the gaps: a=1;A=2 leaves only A
    // with 2.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mValues.size(); ++i) {
        if (i + 1 < mValues.size() && EqualNoCase(mValues[i].first, mValues[i + 1].first))
            continue;
        if (kept != i)
            mValues[kept] = std::move(mValues[i]);
        ++kept;
    }
    mValues.resize(kept);
}

const char* GAttributeParser::Find(const char* name) const {
    const std::string_view key = name != nullptr ? name : "";
    // The search must compare exactly as the sort did. A null name is looked up as "", which finds
    // nothing because empty names were dropped.
    const auto it = std::lower_bound(
        mValues.begin(), mValues.end(), key,
        [](const auto& entry, std::string_view k) { return CompareNoCase(entry.first, k) < 0; });
    return it != mValues.end() && EqualNoCase(it->first, key) ? it->second : nullptr;
}

const char* GAttributeParser::GetName(int i) const {
    if (i < 0 || i >= GetCount())
        return nullptr;
    // The view's data works as a C string because SetText put a NUL behind the name.
    return mValues[static_cast<std::size_t>(i)].first.data();
}

const char* GAttributeParser::GetValue(int i) const {
    if (i < 0 || i >= GetCount())
        return nullptr;
    return mValues[static_cast<std::size_t>(i)].second;
}
