#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/script/report_message.h"
#include "engine/script/vexil_lexer.h"
#include "engine/script/vexil_output.h"

class XVexilExportTable;
class ZReporter;
struct XVexilExport;

// A value on the parser's stack: what a token or a reduced phrase carries. Trivially made, so
// the parser's fixed stack costs nothing to set up; `Blank` is the value a token starts from.
struct XVexilValue {
    int type;      // value type of an expression (0 void, 1 int, 2 float, 3 string)
    int32_t value; // identifier index, constant, or list index
    int pos;       // code position of a branch operand to patch, -1 when none
    int line;
    int column;

    XVexilValue() = default;
    constexpr XVexilValue(int t, int32_t v, int p, int l, int c)
        : type(t), value(v), pos(p), line(l), column(c) {}
    // Copied field by field: the parser copies each value an action has just written a field
    // of, and one wide load over narrower stores still on their way waits for them to land.
    constexpr XVexilValue(const XVexilValue& o)
        : type(o.type), value(o.value), pos(o.pos), line(o.line), column(o.column) {}
    constexpr XVexilValue& operator=(const XVexilValue& o) {
        type = o.type;
        value = o.value;
        pos = o.pos;
        line = o.line;
        column = o.column;
        return *this;
    }

    static constexpr XVexilValue Blank() { return XVexilValue(0, 0, -1, 0, 0); }
};

// Compiles one Vexil source text into an image. Parsing drives everything: there is no syntax
// tree; the parser's reductions call the checks and code generation below.
class XVexilCompiler : public XVexilLexerHost {
public:
    // Without an export table the compiler builds its own from the built-in descriptors.
    XVexilCompiler(int compileMode, int functionSet, const XVexilExportTable* exports = nullptr);
    ~XVexilCompiler() override;

    // Messages go to the reporter; the result follows its error and fatal counts. A compiler
    // may compile one text after another: its tables and buffers are kept for the next.
    bool Compile(std::string_view scriptName, std::string_view source, ZReporter& reporter);
    XVexilOutput& Output() { return *mOutput; }
    /// Whether this compiler compiles as one made with these arguments would.
    bool Suits(int compileMode, int functionSet, const XVexilExportTable* exports) const {
        return mCompileMode == compileMode && mFunctionSet == functionSet &&
               mExports == (exports ? exports : mOwnExports.get());
    }

    // --- used by the lexer
    int Enter(int kind, std::string_view text, int line, int column) override;
    void LexerMessage(int kind, std::string_view message, std::string_view tokenText) override;
    void OnNewLine(int line) override { mOutput->OnNewLine(line); }
    int CodeLength() const { return mOutput->CodeLength(); }

    // --- used by the parser
    int Lex(XVexilValue& value);
    void SyntaxError(bool stackOverflow);
    int BraceDepth() const;
    void Report(int kind, std::string_view text);
    void BeginSection(const char* component, const char* info);

    void AddDeclarator(const XVexilValue& name, int constType, int32_t constValue);
    void AddNegatedDeclarator(const XVexilValue& name, const XVexilValue& constant);
    void DefineDeclarators(int type);
    void DropDeclarators() { mDeclarators.clear(); }

    void DefineFunction(const XVexilValue& name, bool exported);
    void EndFunction();
    void DefineLabel(const XVexilValue& name);
    void Goto(const XVexilValue& name);
    void MissingDollar(const XVexilValue& name);

    XVexilValue Binary(int op, const XVexilValue& left, const XVexilValue& right);
    XVexilValue Negate(const XVexilValue& operand);
    XVexilValue LogicalNot(const XVexilValue& operand);
    XVexilValue PushConstant(int token, const XVexilValue& constant);
    XVexilValue LoadVariable(const XVexilValue& name);
    void Assign(const XVexilValue& name, const XVexilValue& expression);

    int NewArgumentList(int type);
    void AppendArgument(int list, int type);
    XVexilValue Call(const XVexilValue& name, int list);

    XVexilValue IfHead(const XVexilValue& condition);
    XVexilValue ElseKeyword();
    void PatchBranch(int pos, int target);

    void Emit(int opcode) { mOutput->EmitOpcode(opcode); }
    void EmitWithOperand(int opcode, int32_t operand);

private:
    struct Ident {
        std::string name;
        std::string key; // what the identifier table compares: see Enter
        int kind = kVexilKindAny;
        int uses = 0;
        int32_t value = -1;
        int labelSlot = -1;
        int line = 0;
        int column = 0;
        const XVexilExport* import = nullptr; // for system imports
    };
    struct Declarator {
        XVexilValue name;
        int constType = 0; // 0 when there is no initialiser
        int32_t constValue = 0;
        bool valid = true;
    };
    struct Fixup {
        int pos;   // code position of the branch operand
        int slot;  // label-offset slot
        int ident; // the label's entry, for the message when it is never defined
        int line;
        int column;
    };

    void AppendLocation(std::string& out) const;
    std::size_t FindIdent(std::string_view key, std::size_t hash) const;
    void GrowIdentIndex();
    std::string AlreadyUsed(const char* what, const Ident& id) const;
    std::string AlreadyExists(const char* what, const Ident& id) const;
    int32_t StringOffset(int index);
    const Ident* CheckVariable(const XVexilValue& name);
    bool CheckSysCall(Ident& id, int argCount);

    int mCompileMode;
    int mFunctionSet;
    std::string mScriptName;
    std::string_view mComponent; // a section's fixed name
    std::vector<Ident> mIdents;
    // Open addressing over mIdents by key: -1 marks a free slot; the size is a power of two
    // kept at least twice the entries.
    std::vector<int> mIdentIndex;
    std::vector<Fixup> mFixups;
    std::vector<int32_t> mLabelOffsets;
    std::vector<Declarator> mDeclarators;
    std::vector<std::vector<int>> mArgLists;
    std::unique_ptr<XVexilOutput> mOutput;
    std::optional<XVexilLexer> mLexer;
    ZReportMessage mMessage; // reused, so reporting a section allocates nothing once warm
    int mLastToken = 0;
    int mLastLine = 1;
    int mLastColumn = 1;
    std::unique_ptr<XVexilExportTable> mOwnExports;
    const XVexilExportTable* mExports;
    ZReporter* mReporter = nullptr;
};

struct XVexilLoadContext;

// The loader's source branch: compiles text with the context's compile mode, function set,
// export table and reporter into `image`. False (reported) when it does not compile.
bool CompileVexilSource(const std::string& name, const uint8_t* text, size_t size,
                        XVexilLoadContext& ctx, std::vector<uint8_t>& image);
// The same through a compiler kept between compilations; one that does not suit the context
// is replaced.
bool CompileVexilSourceWith(std::unique_ptr<XVexilCompiler>& compiler, const std::string& name,
                            const uint8_t* text, size_t size, XVexilLoadContext& ctx,
                            std::vector<uint8_t>& image);
