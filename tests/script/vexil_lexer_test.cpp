/*
 * Drives the lexer over short source strings and compares what comes out with expected text. A
 * fake host takes the lexer's callbacks: it stores entered texts, messages and line numbers, and
 * the index it returns for a text comes back as the token's value. Render pulls tokens until the
 * end token and turns each into a word, looking identifiers and strings up in the host by that
 * index, so one string comparison checks a whole stream. Two further tests cover the length limit
 * on a token and the line, column and brace tracking.
 */
#include "engine/script/vexil_lexer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Records what the lexer enters and reports, and renders the token stream as one line.
class FakeHost : public XVexilLexerHost {
public:
    int Enter(int kind, std::string_view text, int, int) override {
        // Equal text of the same kind gets its first index back, so entries holds no duplicates;
        // the same text under another kind gets an entry of its own.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == kind && entries[i].second == text)
                return static_cast<int>(i);
        entries.emplace_back(kind, std::string(text));
        return static_cast<int>(entries.size() - 1);
    }
    void LexerMessage(int kind, std::string_view message, std::string_view token) override {
        // Kind 3 is the fatal message and gets the F prefix; the other kinds are shown as
        // warnings.
        std::string m = (kind == 3 ? "F:'" : "W:'") + std::string(message) + "'";
        if (!token.empty())
            m += " at '" + std::string(token) + "'";
        messages.push_back(m);
    }
    void OnNewLine(int line) override { lines.push_back(line); }

    std::vector<std::pair<int, std::string>> entries;
    std::vector<std::string> messages;
    std::vector<int> lines;
};

// Indexed by token minus kVexilSymbols, so the order must match the token values exactly: a
// keyword added or moved there has to move here too.
const char* const kKeywordText[] = {"symbols",    "code",     "if",    "else",   "goto",
                                    "return",     "int",      "float", "string", "export",
                                    "breakpoint", "sitnspin", "wait",  "yield"};
// Indexed from kVexilLessEqual in the same way. The lexer gives <> and != the same token, so "<>"
// renders as "!=".
const char* const kOperatorText[] = {"<=", ">=", "==", "!=", "||", "&&"};

std::string Render(FakeHost& host, std::string_view source) {
    XVexilLexer lexer(host, source);
    std::string out;
    for (;;) {
        XVexilToken t = lexer.Next();
        if (t.token == kVexilEnd)
            break;
        if (!out.empty())
            out += ' ';
        if (t.token == kVexilIntConst) {
            out += "i" + std::to_string(t.value);
        } else if (t.token == kVexilFloatConst) {
            float f;
            // A float constant travels as its bit pattern inside the integer value, so the bits
            // are copied out, not converted.
            std::memcpy(&f, &t.value, sizeof f);
            char buf[32];
            std::snprintf(buf, sizeof buf, "f%g", f);
            out += buf;
        } else if (t.token == kVexilStringConst) {
            // The entered text carries its own double quotes, so "plain" renders as s"plain"; text
            // between |< and >| is entered with double quotes as well.
            out += "s" + host.entries[static_cast<size_t>(t.value)].second;
        } else if (t.token == kVexilSysIdent || t.token == kVexilUserIdent) {
            out += (t.token == kVexilUserIdent ? "uid:" : "id:") +
                   host.entries[static_cast<size_t>(t.value)].second;
        } else if (t.token >= kVexilSymbols && t.token <= kVexilYield) {
            out += kKeywordText[t.token - kVexilSymbols];
        } else if (t.token >= kVexilLessEqual && t.token <= kVexilAndAnd) {
            out += kOperatorText[t.token - kVexilLessEqual];
        } else {
            // What remains are single-character tokens, whose token value is the character itself.
            out += static_cast<char>(t.token);
        }
    }
    return out;
}

// source is a std::string and not a char pointer so that a case can hold a null in the middle.
struct LexCase {
    std::string source;
    std::string tokens;
    std::string firstMessage; // empty when the lexer says nothing
};

TEST(VexilLexer, TokensAndMessages) {
    // Some cases fix less obvious rules. In "019" the octal value stops before the 9 and gives 1,
    // yet the 9 does not become a token. In "\x4142" the escape takes three hex digits, 0x414,
    // which is clamped to 0xFF, and the 2 stays as text. In "||<" the || is matched first, so no
    // |< string begins.
    const LexCase cases[] = {
        {"SyMbOlS symbolsx CODE Wait yield", "symbols id:symbolsx code wait yield", ""},
        {"if else goto return int float string export breakpoint sitnspin",
         "if else goto return int float string export breakpoint sitnspin", ""},
        {"a$b", "uid:a$ id:b", ""},
        {"_x9$ _", "uid:_x9$ id:_", ""},
        {"1.5f", "f1.5 id:f", ""},
        {"019", "i1", ""},
        {"0x", "i0 id:x", ""},
        {"0x1F 0X10 017 42", "i31 i16 i15 i42", ""},
        {"1.e2 .5 2E-1 3e 1e+", "f100 f0.5 f0.2 i3 id:e i1 id:e +", ""},
        {"<> != <= >= == || && < > = !", "!= != <= >= == || && < > = !", ""},
        {"%()*+,-/:;{}", "% ( ) * + , - / : ; { }", ""},
        {"2147483647", "i2147483647", ""},
        {"2147483648", "i0",
         "W:'integer constant is out of range, using 0 instead' at '2147483648'"},
        {"0xFFFFFFFF", "i0",
         "W:'integer constant is out of range, using 0 instead' at '0xFFFFFFFF'"},
        {"1e400", "f0", "W:'float constant is out of range, using 0.0 instead' at '1e400'"},
        {"1e-400", "f0", "W:'float constant is out of range, using 0.0 instead' at '1e-400'"},
        {"// comment\n7 /* block\n */ 8", "i7 i8", ""},
        {"1 /* open", "i1", "W:'end of file in comment' at '/*'"},
        {"# 1", "i1", "W:'unrecognized token' at '#'"},
        {"\f.", "", "W:'unrecognized token' at '\f'"},
        {"\x80\xff"
         "a",
         "id:a", ""},
        {std::string("a\0b", 3), "id:a id:b", "W:'found a null in stream'"},
        {"&", "", "W:'unrecognized token' at '&'"},
        {"\"plain\" \"plain\"", "s\"plain\" s\"plain\"", ""},
        {"\"\\t\\n\\q\\\"\\\\\"", "s\"\t\nq\"\\\"", ""},
        {"\"\\x41\\x\\101\"", "s\"AxA\"", ""},
        {"\"\\x4142\"",
         "s\"\xff"
         "2\"",
         "W:'hex character constant too large, clamping to 0xFF' at '\"'"},
        {"\"\\777\"", "s\"\xff\"",
         "W:'octal character constant too large, clamping to 0513 (0xFF)' at '\"'"},
        {"\"ab\\\ncd\"", "s\"abcd\"", ""},
        {"  \"abc\nx", "s\"abc\" id:x",
         "W:'string started on (1,3) has no closing quote on this line' at '<end-of-line/file>'"},
        {"|<a|<b>|c>| 1", "s\"a|<b>|c\" i1", ""},
        {"|<line\nbreak\\n>|", "s\"line\nbreak\\n\"", ""},
        {"|<open", "s\"open\"",
         "W:'string started on (1,3) has no closing quote on this line' at '<end-of-line/file>'"},
        {"||<", "|| <", ""},
        {std::string(99, 'a'), "id:" + std::string(99, 'a'), ""},
    };
    for (const LexCase& c : cases) {
        // A fresh host for each case keeps indices and messages from carrying over into the next
        // one.
        FakeHost host;
        EXPECT_EQ(Render(host, c.source), c.tokens) << "source: " << c.source;
        // Only the first message is compared, so a case may cause more without failing.
        std::string first = host.messages.empty() ? "" : host.messages.front();
        EXPECT_EQ(first, c.firstMessage) << "source: " << c.source;
    }
}

TEST(VexilLexer, OverlongTokenIsFatalAndStopsScanning) {
    FakeHost host;
    // 100 characters is one more than the longest identifier accepted in the table above.
    std::string source = std::string(100, 'a') + " 1 2";
    EXPECT_EQ(Render(host, source), "");
    ASSERT_EQ(host.messages.size(), 1u);
    // The first 28 characters end just after "at", which leaves the token's text out of the
    // comparison.
    EXPECT_EQ(host.messages[0].substr(0, 28), "F:'token buffer overflow' at");
}

TEST(VexilLexer, TracksLinesColumnsAndBraces) {
    FakeHost host;
    XVexilLexer lexer(host, "{\n  x$ }\r\n\n}");
    XVexilToken t = lexer.Next();
    EXPECT_EQ(lexer.BraceDepth(), 1);
    t = lexer.Next();
    EXPECT_EQ(t.token, kVexilUserIdent);
    EXPECT_EQ(t.line, 2);
    EXPECT_EQ(t.column, 3);
    lexer.Next();
    lexer.Next();
    // The count is not held at zero: the first } takes it from 1 to 0 and the second to -1.
    EXPECT_EQ(lexer.BraceDepth(), -1);
    EXPECT_EQ(host.lines, (std::vector<int>{2, 3, 4}));
}

} // namespace
