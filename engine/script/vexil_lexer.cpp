/*
 * Cuts script text into tokens. Next skips white space and comments, chooses a rule from the first
 * characters and fills in the token; names and strings go to the host's Enter, whose result
 * becomes the token's value. Peek looks ahead without moving, while Read and TakeMatched advance
 * the position, and only Read counts line ends. mText is the text passed along with each message.
 * Most bad input brings a warning and scanning goes on, but a token that is too long ends it for
 * good.
 */
#include "engine/script/vexil_lexer.h"

#include "engine/core/assertion.h"
#include "engine/script/report_message.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The text must be in lower case, since KeywordToken folds only the word it is given.
struct Keyword {
    std::string_view text;
    int token;
};

constexpr Keyword kKeywords[] = {
    {"symbols", kVexilSymbols},
    {"code", kVexilCode},
    {"if", kVexilIf},
    {"else", kVexilElse},
    {"goto", kVexilGoto},
    {"return", kVexilReturn},
    {"int", kVexilInt},
    {"float", kVexilFloat},
    {"string", kVexilString},
    {"export", kVexilExport},
    {"breakpoint", kVexilBreakpoint},
    {"sitnspin", kVexilSitnSpin},
    {"wait", kVexilWait},
    {"yield", kVexilYield},
};

// The keyword's token for a word of letters and digits, ignoring case; 0 for other words.
int KeywordToken(std::string_view word) {
    for (const Keyword& k : kKeywords) {
        // Setting bit 0x20 turns a capital into its small letter and leaves digits as they are. An
        // underscore becomes 0x7F, which no keyword contains.
        if (k.text.size() != word.size() || (word[0] | 0x20) != k.text[0])
            continue;
        size_t i = 1;
        while (i < word.size() && (word[i] | 0x20) == k.text[i])
            ++i;
        if (i == word.size())
            return k.token;
    }
    return 0;
}

// The character tests take an int so that the -1 Peek gives at the end fits no range, which stops
// every loop built on them.
bool IsLetter(int c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}
bool IsHexDigit(int c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(int c) {
    if (IsDigit(c))
        return c - '0';
    // Holds only for characters that IsHexDigit accepts: 'F' becomes 'f', and 'f' - 'a' + 10 is
    // 15.
    return (c | 0x20) - 'a' + 10;
}
bool IsOctalDigit(int c) {
    return c >= '0' && c <= '7';
}
// The single characters that are tokens of their own.
bool IsPunctuation(int c) {
    switch (c) {
    case '!':
    case '%':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case '-':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '{':
    case '}':
        return true;
    default:
        return false;
    }
}

} // namespace

XVexilLexer::XVexilLexer(XVexilLexerHost& host, std::string_view source)
    : mCompiler(host), mSource(source) {}

// Characters come back as 0 to 255, so -1 can only mean the end of the source, and a NUL in the
// text is told apart from it.
int XVexilLexer::Peek(size_t ahead) const {
    size_t at = mPos + ahead;
    return at < mSource.size() ? static_cast<unsigned char>(mSource[at]) : -1;
}

// Text that may hold a line end has to be consumed through here, or the line count and the host's
// OnNewLine calls fall behind.
int XVexilLexer::Read() {
    if (mPos >= mSource.size())
        return -1;
    int c = static_cast<unsigned char>(mSource[mPos++]);
    if (c == '\n') {
        ++mLine;
        mColumn = 1;
        mCompiler.OnNewLine(mLine);
    } else {
        ++mColumn;
    }
    return c;
}

void XVexilLexer::Warn(std::string_view message) {
    mCompiler.LexerMessage(ZReport_Warning, message, mText);
}

// Moving the position to the end makes each later Peek return -1, so Next has nothing more to
// scan. The false result lets callers pass the failure on in one statement.
bool XVexilLexer::Overflow() {
    mText = mSource.substr(mPos, kTokenLimit - 1);
    mCompiler.LexerMessage(ZReport_Fatal, "token buffer overflow", mText);
    mAborted = true;
    mPos = mSource.size();
    return false;
}

inline bool XVexilLexer::TakeMatched(size_t length) {
    if (length >= kTokenLimit)
        return Overflow();
    length = std::min(length, mSource.size() - mPos);
    // A view into the source, not a copy.
    mText = std::string_view(mSource.data() + mPos, length);
    // No pattern matches a line end (they are read one at a time as white space), so the
    // whole match moves at once.
    VX_ASSERT(mText.find('\n') == std::string_view::npos, "A token ran over a line end");
    mPos += length;
    mColumn += static_cast<int>(length);
    return true;
}

void XVexilLexer::SkipBlockComment() {
    for (;;) {
        int c = Read();
        if (c < 0) {
            Warn("end of file in comment");
            return;
        }
        if (c == '*' && Peek() == '/') {
            Read();
            return;
        }
    }
}

void XVexilLexer::SkipLineComment() {
    for (int c = Read(); c >= 0 && c != '\n'; c = Read()) {
    }
}

// Measures the text as a decimal integer, a hex integer and a float without moving, then takes the
// longest match. "12.5e3" is a float of six characters, while "12" has no float form and stays an
// integer.
bool XVexilLexer::ScanNumber(XVexilToken& tok) {
    size_t start = mPos;
    // Takes absolute positions, whereas Peek counts from mPos. This works because mPos stays at
    // start until TakeMatched.
    auto at = [&](size_t i) { return Peek(i - start); };
    size_t i = start;
    while (IsDigit(at(i)))
        ++i;
    size_t digitsEnd = i;

    size_t hexLen = 0;
    // At least one hex digit must follow the x. Otherwise "0x" gives the integer 0, and the x
    // starts the next token.
    if (digitsEnd - start == 1 && at(start) == '0' && (at(i) == 'x' || at(i) == 'X') &&
        IsHexDigit(at(i + 1))) {
        size_t j = i + 1;
        while (IsHexDigit(at(j)))
            ++j;
        hexLen = j - start;
    }

    // Returns the position after a complete exponent, or j unchanged when no digit follows: in
    // "1e+" the number is just 1.
    auto exponentEnd = [&](size_t j) -> size_t {
        if (at(j) != 'e' && at(j) != 'E')
            return j;
        size_t k = j + 1;
        if (at(k) == '+' || at(k) == '-')
            ++k;
        if (!IsDigit(at(k)))
            return j;
        while (IsDigit(at(k)))
            ++k;
        return k;
    };
    size_t floatLen = 0;
    // Digits are needed on one side of the point at least, so "1." and ".5" are floats but a lone
    // point is not.
    if (at(i) == '.' && (digitsEnd > start || IsDigit(at(i + 1)))) {
        size_t j = i + 1;
        while (IsDigit(at(j)))
            ++j;
        floatLen = exponentEnd(j) - start;
    } else if (digitsEnd > start) {
        size_t j = exponentEnd(i);
        if (j != i)
            floatLen = j - start;
    }
    size_t intLen = digitsEnd - start;

    if (floatLen > intLen && floatLen > hexLen) {
        if (!TakeMatched(floatLen))
            return false;
        double d = 0.0;
        // Reads within the given bounds, so the view needs no NUL after it, and ignores the
        // locale, so the decimal mark is always a point.
        auto result = std::from_chars(mText.data(), mText.data() + mText.size(), d);
        // A value a single cannot hold is as unusable as one a double cannot.
        if (result.ec != std::errc() || !std::isfinite(d) || std::fabs(d) > FLT_MAX) {
            Warn("float constant is out of range, using 0.0 instead");
            d = 0.0;
        }
        float f = static_cast<float>(d);
        uint32_t bits;
        // The token has a single integer value field, so a float travels as its bit pattern: 1.0
        // is stored as 0x3F800000.
        std::memcpy(&bits, &f, sizeof bits);
        tok.token = kVexilFloatConst;
        tok.value = static_cast<int32_t>(bits);
        return true;
    }

    bool hex = hexLen > intLen;
    if (!TakeMatched(hex ? hexLen : intLen))
        return false;
    // 64 bits wide so that a step can pass INT32_MAX without overflowing. The loops stop at the
    // first value beyond it, so 2147483648 and 0x80000000 both end as 0 with a warning. A minus
    // sign is a token of its own and plays no part in this check.
    int64_t value = 0;
    bool overflow = false;
    if (hex) {
        for (size_t k = 2; k < mText.size() && !overflow; ++k) {
            value = value * 16 + HexValue(static_cast<unsigned char>(mText[k]));
            overflow = value > INT32_MAX;
        }
    } else if (mText[0] == '0') {
        // A leading 0 means octal: "017" gives 1 * 8 + 7 = 15. A plain "0" never enters the loop
        // and stays 0.
        for (size_t k = 1; k < mText.size() && IsOctalDigit(mText[k]) && !overflow; ++k) {
            value = value * 8 + (mText[k] - '0');
            overflow = value > INT32_MAX;
        }
    } else {
        for (size_t k = 0; k < mText.size() && !overflow; ++k) {
            value = value * 10 + (mText[k] - '0');
            overflow = value > INT32_MAX;
        }
    }
    if (overflow) {
        Warn("integer constant is out of range, using 0 instead");
        value = 0;
    }
    tok.token = kVexilIntConst;
    tok.value = static_cast<int32_t>(value);
    return true;
}

// Expects the opening quote to be consumed. The text is collected in body because escapes make it
// differ from the source, so TakeMatched and its length limit do not apply here.
void XVexilLexer::ScanQuotedString(XVexilToken& tok, int openLine, int openColumn) {
    std::string body;
    for (;;) {
        int c = Peek();
        // The line end or NUL is left unread for Next to handle. What was collected so far still
        // becomes a string token.
        if (c < 0 || c == '\n' || c == 0) {
            mText = "<end-of-line/file>";
            Warn("string started on (" + std::to_string(openLine) + "," +
                 std::to_string(openColumn) + ") has no closing quote on this line");
            break;
        }
        Read();
        if (c == '"')
            break;
        if (c != '\\') {
            body.push_back(static_cast<char>(c));
            continue;
        }
        int e = Peek();
        switch (e) {
        case 'a':
            Read();
            body.push_back('\a');
            continue;
        case 'b':
            Read();
            body.push_back('\b');
            continue;
        case 'f':
            Read();
            body.push_back('\f');
            continue;
        case 'n':
            Read();
            body.push_back('\n');
            continue;
        case 'r':
            Read();
            body.push_back('\r');
            continue;
        case 't':
            Read();
            body.push_back('\t');
            continue;
        case 'v':
            Read();
            body.push_back('\v');
            continue;
        // A backslash at the end of a line joins it to the next one. Read keeps the line count
        // right, and nothing is added to the body.
        case '\n':
            Read();
            continue;
        // Leaves the missing quote to the check at the top of the loop, which sees the end again
        // and warns.
        case -1:
            continue;
        default:
            break;
        }
        if (e == '\r' && Peek(1) == '\n') {
            Read();
            Read();
            continue;
        }
        if (e == 'x') {
            Read();
            int value = 0, digits = 0;
            // Takes at most three digits: "\x41" is 65, and "\x1FF" is 511, which is clamped to
            // 255.
            while (digits < 3 && IsHexDigit(Peek())) {
                value = value * 16 + HexValue(Read());
                ++digits;
            }
            if (digits == 0) {
                body.push_back('x');
                continue;
            }
            if (value >= 256) {
                Warn("hex character constant too large, clamping to 0xFF");
                value = 255;
            }
            body.push_back(static_cast<char>(value));
            continue;
        }
        if (IsOctalDigit(e)) {
            int value = 0, digits = 0;
            // Takes at most four digits: "\101" is 64 + 1 = 65.
            while (digits < 4 && IsOctalDigit(Peek())) {
                value = value * 8 + (Read() - '0');
                ++digits;
            }
            if (value >= 256) {
                Warn("octal character constant too large, clamping to 0513 (0xFF)");
                value = 255;
            }
            body.push_back(static_cast<char>(value));
            continue;
        }
        // Other escaped characters stand for themselves, which is how a quote or a backslash gets
        // into a string.
        body.push_back(static_cast<char>(Read()));
    }
    tok.token = kVexilStringConst;
    // The quotes are put back around the body, so a bracket string with the same text reaches
    // Enter in the same form.
    tok.value = mCompiler.Enter(kVexilKindString, "\"" + body + "\"", tok.line, tok.column);
}

// Expects the opening mark to be consumed. Unlike a quoted string, this one may run over several
// lines and has no escapes.
void XVexilLexer::ScanBracketString(XVexilToken& tok) {
    int openLine = mLine, openColumn = mColumn;
    std::string body;
    int nesting = 0;
    for (;;) {
        int c = Peek();
        if (c < 0) {
            mText = "<end-of-line/file>";
            Warn("string started on (" + std::to_string(openLine) + "," +
                 std::to_string(openColumn) + ") has no closing quote on this line");
            break;
        }
        if (c == '|' && Peek(1) == '<') {
            ++nesting;
        } else if (c == '>' && Peek(1) == '|') {
            if (nesting == 0) {
                Read();
                Read();
                break;
            }
            // Only the mark that closes the outermost string ends it. Inner pairs are kept as
            // text: |<a |<b>| c>| gives a |<b>| c.
            --nesting;
        } else {
            body.push_back(static_cast<char>(Read()));
            continue;
        }
        body.push_back(static_cast<char>(Read()));
        body.push_back(static_cast<char>(Read()));
    }
    tok.token = kVexilStringConst;
    tok.value = mCompiler.Enter(kVexilKindString, "\"" + body + "\"", tok.line, tok.column);
}

// Each pass of the loop either returns a token or consumes something to skip, then starts again.
// The token's line and column are noted first, so they point at its first character.
void XVexilLexer::Next(XVexilToken& tok) {
    for (;;) {
        tok = XVexilToken{};
        tok.line = mLine;
        tok.column = mColumn;
        mText = {};
        int c = Peek();
        // At the end, or after an overflow, the token keeps its reset state apart from the
        // position, and further calls give the same result.
        if (c < 0 || mAborted)
            return;

        switch (c) {
        case ' ':
        case '\t':
        case '\n':
        case '\v':
        case '\r':
            Read();
            continue;
        case 0:
            Read();
            Warn("found a null in stream");
            continue;
        case '(':
        case ')':
        case '{':
        case '}':
        case ';':
        case ',':
        case '+':
        case '-':
        case '*':
        case '%':
        case ':':
            // Tokens of one character that begin no longer match: most of a snippet.
            mText = std::string_view(mSource.data() + mPos, 1);
            ++mPos;
            ++mColumn;
            mBraceDepth += c == '{' ? 1 : c == '}' ? -1 : 0;
            tok.token = c;
            return;
        default:
            break;
        }

        if (c == '/' && Peek(1) == '*') {
            TakeMatched(2);
            SkipBlockComment();
            continue;
        }
        if (c == '/' && Peek(1) == '/') {
            SkipLineComment();
            continue;
        }

        if (IsLetter(c)) {
            size_t n = 1;
            while (IsLetter(Peek(n)) || IsDigit(Peek(n)))
                ++n;
            // A '$' right after the name belongs to it and makes it a user name. This is checked
            // before the keywords, so "if$" is a name and not kVexilIf.
            bool user = Peek(n) == '$';
            if (!TakeMatched(n + (user ? 1 : 0)))
                return;
            // The bounds are the lengths of the shortest and longest keywords, "if" and
            // "breakpoint". A longer keyword in the table needs a higher bound here.
            if (!user && n >= 2 && n <= 10) {
                if (int keyword = KeywordToken(mText); keyword != 0) {
                    tok.token = keyword;
                    return;
                }
            }
            tok.token = user ? kVexilUserIdent : kVexilSysIdent;
            tok.value = mCompiler.Enter(user ? kVexilKindUser : kVexilKindSystem, mText, tok.line,
                                        tok.column);
            return;
        }

        if (IsDigit(c) || (c == '.' && IsDigit(Peek(1)))) {
            if (!ScanNumber(tok))
                tok = XVexilToken{kVexilEnd, tok.line, tok.column, 0};
            return;
        }

        if (c == '"') {
            TakeMatched(1);
            ScanQuotedString(tok, tok.line, tok.column);
            return;
        }
        if (c == '|' && Peek(1) == '<') {
            TakeMatched(2);
            ScanBracketString(tok);
            return;
        }

        // Two-character operators are tried before single ones, so "<=" does not split into '<'
        // and '='. Both "<>" and "!=" give kVexilNotEqual.
        const int next = Peek(1);
        int pair = 0;
        switch (c) {
        case '<':
            pair = next == '=' ? kVexilLessEqual : next == '>' ? kVexilNotEqual : 0;
            break;
        case '>':
            pair = next == '=' ? kVexilGreaterEqual : 0;
            break;
        case '=':
            pair = next == '=' ? kVexilEqual : 0;
            break;
        case '!':
            pair = next == '=' ? kVexilNotEqual : 0;
            break;
        case '|':
            pair = next == '|' ? kVexilOrOr : 0;
            break;
        case '&':
            pair = next == '&' ? kVexilAndAnd : 0;
            break;
        default:
            break;
        }
        if (pair != 0) {
            TakeMatched(2);
            tok.token = pair;
            return;
        }
        // What gets this far is '/', '<', '>', '=' or '!' that began neither a comment nor a pair.
        if (IsPunctuation(c)) {
            TakeMatched(1);
            if (c == '{')
                ++mBraceDepth;
            else if (c == '}')
                --mBraceDepth;
            tok.token = c;
            return;
        }

        if (c >= 0x80) {
            Read(); // matches no rule: dropped without a word
            continue;
        }
        // Taken before the warning so that mText holds the character and the loop moves on. A
        // single '|' or '&' ends up here.
        TakeMatched(1);
        Warn("unrecognized token");
    }
}
