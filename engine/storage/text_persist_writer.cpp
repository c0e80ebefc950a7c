/*
 * Writes saved state as readable text: bracketed headers, "name = value" lines, and separate
 * String and Binary blocks. The Begin and End calls record the current section, class, instance
 * and group and mark a header as pending; the first plain value or member after that writes it, so
 * a scope without values leaves no header. Text gathers in mBuffer through Put and leaves through
 * Flush. EscapePersistValue and UnescapePersistValue are a matched pair, as are the two base64
 * functions, so a change to one side needs its counterpart on the other.
 */
#include "engine/core/string_utils.h"
#include "engine/storage/output_stream.h"
#include "engine/storage/text_persist.h"

#include <cstring>

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The ranges mirror the order of kAlphabet: 'a' gives 26 and '0' gives 52. Anything outside it,
// '=' included, gives -1, which is how DecodeBase64 finds the end of its data.
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Whether the '/' or '*' at i forms "//", "/*" or "*/" with a neighbour.
bool IsCommentPair(std::string_view value, std::size_t i) {
    const char c = value[i];
    const char prev = i > 0 ? value[i - 1] : '\0';
    const char next = i + 1 < value.size() ? value[i + 1] : '\0';
    if (c == '/')
        return next == '/' || next == '*' || prev == '/' || prev == '*';
    return next == '/' || prev == '/';
}

} // namespace

// Builds the text in one pass and decides on quotes along the way. Each branch that adds a
// backslash or doubles a quote also sets quote, because UnescapePersistValue decodes only text
// that starts with a quote. As an attribute, a"b becomes "a""b"; outside a member the same value
// stays bare.
std::string EscapePersistValue(std::string_view value, bool attribute) {
    std::string out;
    out.reserve(value.size() + 2);
    bool quote = value.empty() || IsBlank(value.front()) || IsBlank(value.back());
    // A bare value starting with a quote would be read back as a quoted one.
    if (!value.empty() && value.front() == '"')
        quote = true;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        switch (c) {
        case '\t':
            out += "\\t";
            quote = true;
            continue;
        case '\n':
            out += "\\n";
            quote = true;
            continue;
        case '\r':
            out += "\\r";
            quote = true;
            continue;
        case '\\':
            out += "\\\\";
            quote = true;
            continue;
        default:
            break;
        }
        if (!attribute) {
            out += c;
            continue;
        }
        if (c == '"') {
            out += "\"\"";
            quote = true;
        } else if (c == ';') {
            // A bare ';' would look like the separator WriteValue puts between the values of a
            // member.
            out += c;
            quote = true;
        } else if ((c == '/' || c == '*') && IsCommentPair(value, i)) {
            // Every character of a run such as "///" is escaped, so no two of them stand
            // side by side in the output and start a comment there.
            out += '\\';
            out += c;
            quote = true;
        } else {
            out += c;
        }
    }
    if (quote)
        return "\"" + out + "\"";
    return out;
}

// Text without a leading quote comes back unchanged, backslashes included. Quoted text must end
// with its closing quote, since the last character gathered is dropped as that quote.
std::string UnescapePersistValue(std::string_view text, bool attribute) {
    if (text.empty() || text.front() != '"')
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            const char e = text[++i];
            // Any other escaped character stands for itself, which covers the doubled backslash as
            // well as the "\/" and "\*" written for comment pairs.
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        } else if (attribute && c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
            out += '"';
            ++i;
        } else {
            out += c;
        }
    }
    // The closing quote.
    if (!out.empty())
        out.pop_back();
    return out;
}

std::string EncodeBase64(const unsigned char* data, std::size_t size) {
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over and are padded to four characters: the single byte 0x4D gives
    // "TQ==", the two bytes 0x4D 0x61 give "TWE=".
    if (i < size) {
        const uint32_t v = (data[i] << 16) | (i + 1 < size ? data[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Skips leading blanks, then stops at the first character outside the alphabet or when out is
// full, and returns the bytes stored. Padding is not checked, it merely ends the loop.
std::size_t DecodeBase64(std::string_view text, unsigned char* out, std::size_t capacity) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    std::size_t stored = 0;
    uint32_t bits = 0;
    int count = 0;
    for (; pos < text.size() && stored < capacity; ++pos) {
        const int v = Base64Value(text[pos]);
        if (v < 0)
            break;
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            // Bits already used stay in the upper part of bits and are cut off by the cast. For
            // "TQ", 19 and 16 make 1232 with 12 bits held; shifting by the 4 left over gives 77,
            // or 0x4D.
            out[stored++] = static_cast<unsigned char>(bits >> count);
        }
    }
    return stored;
}

GTextPersistWriter::GTextPersistWriter(GPersistSaver* saver, GOutputStream& stream)
    : GPersistWriter(saver, stream, true) {}

// Sends what is still buffered. An exception must not leave a destructor, as that would end the
// program.
GTextPersistWriter::~GTextPersistWriter() {
    try {
        Flush();
    } catch (...) {
        // The failure was thrown to the save already, or the save is being abandoned.
    }
}

void GTextPersistWriter::Flush() {
    if (mBuffer.empty())
        return;
    // The buffer is emptied before the write, so if WriteRaw throws, a later Flush such as the
    // destructor's does not send the same text again.
    std::string pending;
    pending.swap(mBuffer);
    WriteRaw(pending.data(), pending.size());
}

void GTextPersistWriter::Put(std::string_view text) {
    mBuffer.append(text);
    // The check follows the append, so the buffer may pass 65536 bytes by the length of the last
    // piece.
    if (mBuffer.size() >= (1u << 16))
        Flush();
}

// Picks the header form from m_Level, which this class reads but leaves to the base class to
// change. The flag is cleared first, and at a level without a header form nothing is written.
void GTextPersistWriter::WriteHeaderIfPending() {
    if (!mHeaderPending)
        return;
    mHeaderPending = false;
    switch (m_Level) {
    case 1:
        Put("\r\n[" + mSection + "]\r\n");
        break;
    case 2:
        Put("\r\n[Class:" + mClass + "]\r\n");
        break;
    case 3:
        Put("\r\n[Instance:" + mClass + ":" + std::to_string(mInstance) + "]\r\n");
        break;
    case 4:
        Put("\r\n[Member:" + mClass + ":" + std::to_string(mInstance) + ":" + mGroup + "]\r\n");
        break;
    default:
        break;
    }
}

// Inside a member the values share the line that BeginMember started, as in "pos = x=1;y=2";
// elsewhere each value has a line of its own.
void GTextPersistWriter::WriteValue(const char* name, std::string_view value) {
    WriteHeaderIfPending();
    if (m_InMember) {
        if (mMemberHasValue)
            Put(";");
        mMemberHasValue = true;
        Put(name);
        Put("=");
        Put(EscapePersistValue(value, true));
        return;
    }
    Put(name);
    Put(" = ");
    Put(EscapePersistValue(value, false));
    Put("\r\n");
}

// Writes a block of its own with one quoted line per text line, without escapes. "a\r\nb" gives
// ="a" and ="b", and a final newline gives a last ="" line; an empty value leaves just the header.
// Class is empty below level 2 and instance is -1 below level 3.
void GTextPersistWriter::WriteMultiLine(const char* name, std::string_view value) {
    Put("\r\n[String:" + (m_Level >= 2 ? mClass : std::string()) + ":" +
        std::to_string(m_Level >= 3 ? mInstance : -1) + ":" + name + "]\r\n");
    if (!value.empty()) {
        std::size_t start = 0;
        for (;;) {
            std::size_t end = value.find('\n', start);
            std::string_view piece = value.substr(
                start, end == std::string_view::npos ? std::string_view::npos : end - start);
            if (end != std::string_view::npos && !piece.empty() && piece.back() == '\r')
                piece.remove_suffix(1);
            Put("=\"");
            Put(piece);
            Put("\"\r\n");
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    // The block's header has replaced the scope's own, so the next plain value must repeat the
    // scope header. At level 0 there is none to repeat.
    mHeaderPending = m_Level > 0;
}

bool GTextPersistWriter::PersistString(const char* name, std::string& value, bool multiLine) {
    // Going through c_str() ends the text at the first NUL, even if the string holds more.
    const std::string_view text(value.c_str());
    // A member occupies a single line, so there a multi-line text is written as an ordinary value
    // with its newlines escaped.
    if (multiLine && !m_InMember)
        WriteMultiLine(name, text);
    else
        WriteValue(name, text);
    return true;
}

bool GTextPersistWriter::PersistStringAlloc(const char* name, char*& value, bool multiLine) {
    std::string text = value != nullptr ? value : "";
    return PersistString(name, text, multiLine);
}

bool GTextPersistWriter::PersistStringBuffer(const char* name, char* buffer, int size,
                                             bool multiLine) {
    // strnlen keeps the read inside size bytes when the buffer holds no NUL.
    std::string text = buffer != nullptr && size > 0
                           ? std::string(buffer, strnlen(buffer, static_cast<std::size_t>(size)))
                           : std::string();
    return PersistString(name, text, multiLine);
}

bool GTextPersistWriter::TransferBytes(const char* name, void* data, int size) {
    if (size <= 0)
        return true;
    Put("\r\n[Binary:" + (m_Level >= 2 ? mClass : std::string()) + ":" +
        std::to_string(m_Level >= 3 ? mInstance : -1) + ":" + name + "]\r\n");
    const auto* bytes = static_cast<const unsigned char*>(data);
    // 48 bytes make exactly 64 characters, so only the last line can carry padding: 100 bytes
    // become lines of 64, 64 and 8 characters.
    for (int at = 0; at < size; at += 48) {
        const int piece = size - at < 48 ? size - at : 48;
        Put("=");
        Put(EncodeBase64(bytes + at, static_cast<std::size_t>(piece)));
        Put("\r\n");
    }
    mHeaderPending = m_Level > 0;
    return true;
}

void GTextPersistWriter::BeginClass(const char* name) {
    GPersistState::BeginClass(name);
    mClass = name;
    mInstance = -1;
    mHeaderPending = true;
}

void GTextPersistWriter::EndClass() {
    GPersistState::EndClass();
    mClass.clear();
    // With the class name gone, a header still pending would have nothing to name, so it is
    // dropped.
    mHeaderPending = false;
    Flush();
}

void GTextPersistWriter::BeginInstance(int index) {
    GPersistState::BeginInstance(index);
    mInstance = index;
    mHeaderPending = true;
}

void GTextPersistWriter::EndInstance() {
    GPersistState::EndInstance();
    mInstance = -1;
    // Values that follow in the enclosing scope need that scope's header again, or they would
    // appear to belong to this instance.
    mHeaderPending = true;
}

void GTextPersistWriter::BeginGroup(const char* name) {
    GPersistState::BeginGroup(name);
    mGroup = name;
    mHeaderPending = true;
}

void GTextPersistWriter::EndGroup() {
    GPersistState::EndGroup();
    mGroup.clear();
    mHeaderPending = true;
}

// The header has to go out before the member's name, since the values that follow continue the
// same line.
void GTextPersistWriter::BeginMember(const char* name) {
    WriteHeaderIfPending();
    GPersistState::BeginMember(name);
    mMemberHasValue = false;
    Put(name);
    Put(" = ");
}

void GTextPersistWriter::EndMember() {
    GPersistState::EndMember();
    Put("\r\n");
}

void GTextPersistWriter::BeginSection(const char* name) {
    GPersistState::BeginSection(name);
    mSection = name;
    mHeaderPending = true;
}

void GTextPersistWriter::EndSection() {
    GPersistState::EndSection();
    mSection.clear();
    mHeaderPending = false;
    Flush();
}
