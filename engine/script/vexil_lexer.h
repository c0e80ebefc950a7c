#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Kinds of identifier-table entries; their names appear in messages.
enum XVexilIdentKind : int {
    kVexilKindAny = 0,
    kVexilKindUser,
    kVexilKindSystem,
    kVexilKindString,
    kVexilKindLabel,
    kVexilKindFunction,
    kVexilKindVariable,
    kVexilKindImport,
};

// What the lexer needs of its owner: the identifier table, the message sink and the code
// generator's line tracking.
class XVexilLexerHost {
public:
    virtual ~XVexilLexerHost() = default;
    virtual int Enter(int kind, std::string_view text, int line, int column) = 0;
    virtual void LexerMessage(int kind, std::string_view message, std::string_view tokenText) = 0;
    virtual void OnNewLine(int line) = 0;
};

// Token numbers shared with the parser: 0 is the end of input, 256 the parser's error token,
// single characters stand for themselves.
enum XVexilTokenId : int {
    kVexilEnd = 0,
    kVexilIntConst = 257,
    kVexilFloatConst,
    kVexilStringConst,
    kVexilSysIdent,
    kVexilUserIdent,
    kVexilSymbols,
    kVexilCode,
    kVexilIf,
    kVexilElse,
    kVexilGoto,
    kVexilReturn,
    kVexilInt,
    kVexilFloat,
    kVexilString,
    kVexilExport,
    kVexilBreakpoint,
    kVexilSitnSpin,
    kVexilWait,
    kVexilYield,
    kVexilLessEqual,
    kVexilGreaterEqual,
    kVexilEqual,
    kVexilNotEqual,
    kVexilOrOr,
    kVexilAndAnd,
};

struct XVexilToken {
    int token = kVexilEnd;
    int line = 1;
    int column = 1;
    int32_t value = 0; // identifier index, int value or float bits
};

// Turns Vexil source into tokens, longest match first; among equally long matches the earlier
// rule wins. Identifiers and string constants are entered in the compiler's identifier table as
// they are read.
class XVexilLexer {
public:
    static constexpr size_t kTokenLimit = 100;

    XVexilLexer(XVexilLexerHost& host, std::string_view source);

    XVexilToken Next() {
        XVexilToken tok;
        Next(tok);
        return tok;
    }
    // The same into the caller's token: written in place, it is read back field by field.
    void Next(XVexilToken& tok);

    // Text of the token last returned; what messages quote after " at ". It lies in the source
    // (or is a fixed text), so it stays valid while the source does.
    std::string_view TokenText() const { return mText; }
    int Line() const { return mLine; }
    int Column() const { return mColumn; }
    int BraceDepth() const { return mBraceDepth; }
    bool AtEnd() const { return mPos >= mSource.size(); }
    // True after a fatal scanner error: the rest of the input is not read.
    bool Aborted() const { return mAborted; }

private:
    int Peek(size_t ahead = 0) const;
    int Read();
    void Warn(std::string_view message);
    bool ScanNumber(XVexilToken& tok);
    void ScanQuotedString(XVexilToken& tok, int openLine, int openColumn);
    void ScanBracketString(XVexilToken& tok);
    void SkipBlockComment();
    void SkipLineComment();
    bool TakeMatched(size_t length); // moves a matched pattern into the token text
    bool Overflow();                 // a match too long for the token buffer

    XVexilLexerHost& mCompiler;
    std::string_view mSource;
    size_t mPos = 0;
    int mLine = 1;
    int mColumn = 1; // column of the next character
    int mBraceDepth = 0;
    bool mAborted = false;
    std::string_view mText;
};
