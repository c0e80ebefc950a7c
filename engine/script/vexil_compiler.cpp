/*
 * Compiles script source in one pass: the generated parser pulls tokens through Lex and calls back
 * into the declaration, expression and control-flow methods, which check types and emit code at
 * once. Names and string constants are entered in one identifier table, and parser values refer to
 * them by index. Branches whose target is not yet known are emitted with a placeholder and patched
 * later. Errors do not stop the work by themselves; they go to the reporter, and Compile decides
 * the result by whether its failure count moved.
 */
#include "engine/script/vexil_compiler.h"

#include "engine/script/object_data.h"
#include "engine/script/report_message.h"
#include "engine/script/reporter.h"
#include "engine/script/script_origin.h"
#include "engine/script/vexil_export_table.h"
#include "engine/script/vexil_lexer.h"
#include "engine/script/vexil_opcodes.h"
#include "engine/script/vexil_types.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

int VexilParse(XVexilCompiler& c); // the generated parser

namespace {

// The names are indexed by the kind code, so their order must follow the kVexilKind values; a code
// outside 0 to 7 reads as "<any>".
const char* KindName(int kind) {
    static const char* const kNames[] = {"<any>",           "user identifier", "system identifier",
                                         "string constant", "label",           "function",
                                         "variable",        "system import"};
    return kind >= 0 && kind < 8 ? kNames[kind] : "<any>";
}

std::string Quoted(const std::string& name) {
    return "'" + name + "'";
}

const char* OperatorText(int op) {
    switch (op) {
    case kVexilOrOr:
        return "||";
    case kVexilAndAnd:
        return "&&";
    case kVexilEqual:
        return "==";
    case kVexilNotEqual:
        return "!=";
    case kVexilLessEqual:
        return "<=";
    case kVexilGreaterEqual:
        return ">=";
    case '<':
        return "<";
    case '>':
        return ">";
    case '+':
        return "+";
    case '-':
        return "-";
    case '*':
        return "*";
    case '/':
        return "/";
    case '%':
        return "%";
    default:
        return "?";
    }
}

// Instruction pair {int, float} of an arithmetic or comparison operator.
bool TypedInstruction(int op, int& intOp, int& floatOp) {
    // The outputs are written only when the operator has both an int and a float form. '%', '&&'
    // and '||' give false here, which is why Binary deals with them before it asks.
    switch (op) {
    case '+':
        intOp = XOp_AddI, floatOp = XOp_AddF;
        return true;
    case '-':
        intOp = XOp_SubtractI, floatOp = XOp_SubtractF;
        return true;
    case '*':
        intOp = XOp_MultiplyI, floatOp = XOp_MultiplyF;
        return true;
    case '/':
        intOp = XOp_DivideI, floatOp = XOp_DivideF;
        return true;
    case '<':
        intOp = XOp_IsLessI, floatOp = XOp_IsLessF;
        return true;
    case '>':
        intOp = XOp_IsGreaterI, floatOp = XOp_IsGreaterF;
        return true;
    case kVexilLessEqual:
        intOp = XOp_IsLessEqualI, floatOp = XOp_IsLessEqualF;
        return true;
    case kVexilGreaterEqual:
        intOp = XOp_IsGreaterEqualI, floatOp = XOp_IsGreaterEqualF;
        return true;
    case kVexilEqual:
        intOp = XOp_IsEqualI, floatOp = XOp_IsEqualF;
        return true;
    case kVexilNotEqual:
        intOp = XOp_IsNotEqualI, floatOp = XOp_IsNotEqualF;
        return true;
    default:
        return false;
    }
}

// Float constants travel through the compiler as their raw 32 bits in an int32_t; 1.0f, for
// example, is 0x3F800000. Copying the bytes reinterprets them within the aliasing rules, where a
// cast would convert the number instead.
float FloatOf(int32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

int32_t BitsOf(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Explicit truncation toward zero; values an int cannot hold saturate instead of being undefined.
int32_t TruncateToInt(float f) {
    if (std::isnan(f))
        return 0;
    // 2147483647 has no exact float and rounds up to 2147483648.0f, so this test catches just the
    // values that are too large; the greatest float below it, 2147483520, still converts.
    if (f >= 2147483647.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(f);
}

} // namespace

XVexilCompiler::XVexilCompiler(int compileMode, int functionSet, const XVexilExportTable* exports)
    : mCompileMode(compileMode), mFunctionSet(functionSet), mExports(exports) {
    // Without a table from the caller the compiler owns a default one, so CheckSysCall can look
    // names up without testing for null. A table passed in is borrowed and must outlive its use
    // here.
    if (!mExports) {
        mOwnExports = std::make_unique<XVexilExportTable>();
        mExports = mOwnExports.get();
    }
}

XVexilCompiler::~XVexilCompiler() = default;

bool XVexilCompiler::Compile(std::string_view scriptName, std::string_view source,
                             ZReporter& reporter) {
    mScriptName = scriptName;
    mComponent = {};
    mReporter = &reporter;
    mIdents.clear();
    mIdents.reserve(8);
    // The index is an open-addressed hash table of entry numbers, with -1 marking a free slot. Its
    // size must be a power of two, as look-ups wrap with a mask of size - 1; it starts at 16 and
    // doubles.
    mIdentIndex.assign(16, -1);
    // Entry 0 is the empty string constant at offset 0; no text ever looks it up.
    mIdents.push_back(Ident{"", "", kVexilKindString, 0, 0, -1, 0, 0, nullptr});
    mFixups.clear();
    mLabelOffsets.clear();
    mDeclarators.clear();
    mArgLists.clear();
    if (mOutput)
        mOutput->Reset(mCompileMode);
    else
        mOutput = std::make_unique<XVexilOutput>(mCompileMode);
    mLexer.emplace(*this, source);
    mLastToken = 0;
    // A method that finds an error has only to report it; no error flag is passed back through the
    // parser. This relies on the reporter counting errors and fatals, so an override of its Report
    // must still call the counting one.
    std::uint64_t failuresBefore = reporter.FailureCount();
    auto failed = [&] { return reporter.FailureCount() != failuresBefore; };

    VexilParse(*this);

    // Forward gotos are resolved after parsing, when the label offsets are final. After a failure
    // the step is skipped, since no image is written from the output.
    if (!failed()) {
        for (const Fixup& f : mFixups) {
            int32_t target = mLabelOffsets[static_cast<size_t>(f.slot)];
            if (target < 0) {
                // Left alone, the branch would land one byte before the code.
                const Ident& id = mIdents[static_cast<size_t>(f.ident)];
                // Report takes its position from these fields, so they are set back to the goto
                // that named the label; otherwise the message would point to where parsing
                // stopped.
                mLastLine = f.line;
                mLastColumn = f.column;
                Report(ZReport_Error, "label " + Quoted(id.name) + " is never defined");
                continue;
            }
            mOutput->Patch(f.pos, target);
        }
    }
    // The result is taken before Reset, which may clear the counters that failed() reads.
    bool ok = !failed();
    if (!ok) {
        reporter.Reset();
        mFixups.clear();
        mLabelOffsets.clear();
    }
    mLexer.reset();
    mReporter = nullptr;
    return ok;
}

void XVexilCompiler::AppendLocation(std::string& out) const {
    // "'<script>' (line <n>, col <n>) <<component>>", sized once and filled in place: every
    // compilation reports its sections, so this runs for each snippet a game evaluates.
    using namespace std::string_view_literals;
    // Twelve characters hold the longest int, -2147483648 with its 11, so to_chars cannot run out
    // of room.
    char line[12], column[12];
    const char* lineEnd = std::to_chars(line, line + sizeof line, mLastLine).ptr;
    const char* columnEnd = std::to_chars(column, column + sizeof column, mLastColumn).ptr;
    const std::string_view pieces[] = {
        "'"sv,        mScriptName,
        "' (line "sv, {line, static_cast<std::size_t>(lineEnd - line)},
        ", col "sv,   {column, static_cast<std::size_t>(columnEnd - column)},
        ") <"sv,      mComponent,
        ">"sv};
    std::size_t total = 0;
    for (std::string_view piece : pieces)
        total += piece.size();
    const std::size_t start = out.size();
    out.resize(start + total);
    char* at = out.data() + start;
    for (std::string_view piece : pieces)
        at = std::copy(piece.begin(), piece.end(), at);
}

void XVexilCompiler::Report(int kind, std::string_view text) {
    if (!mReporter)
        return;
    mMessage.mKind = kind;
    mMessage.mSource = ZSource_Compiler;
    mMessage.mLocation.clear();
    AppendLocation(mMessage.mLocation);
    mMessage.mText.clear();
    // A problem in a text the game put together from a data file: the file and its line
    // come first. (The progress notes every build gives are not about the text.)
    if (kind != ZReport_Info) {
        const std::string where = ScriptOrigin::Describe(mLastLine, mLastColumn);
        if (!where.empty())
            mMessage.mText.append(where).append(": ");
    }
    mMessage.mText.append(text);
    mReporter->Report(mMessage);
}

void XVexilCompiler::LexerMessage(int kind, std::string_view message, std::string_view tokenText) {
    // Lex updates the position after a token is complete, but the scanner can speak up while still
    // inside one, so the position is read from it here.
    mLastLine = mLexer->Line();
    mLastColumn = mLexer->Column();
    std::string text;
    text.reserve(message.size() + tokenText.size() + 8);
    text += '\'';
    text += message;
    text += '\'';
    if (!tokenText.empty()) {
        text += " at '";
        text += tokenText;
        text += '\'';
    }
    Report(kind, text);
}

namespace {
// FNV-1a over the key's bytes.
std::size_t HashKey(std::string_view key) {
    // Enter computes this same hash by itself, character by character, without building the key.
    // The two must stay equal, or entries moved by GrowIdentIndex could no longer be found.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : key)
        h = (h ^ c) * 16777619u;
    return h;
}
} // namespace

std::size_t XVexilCompiler::FindIdent(std::string_view key, std::size_t hash) const {
    const std::size_t mask = mIdentIndex.size() - 1;
    // Linear probing ends at the matching entry or at the first free slot. It needs a free slot to
    // stop, which Enter provides by keeping the table no more than half full.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        int entry = mIdentIndex[slot];
        if (entry < 0 || mIdents[static_cast<std::size_t>(entry)].key == key)
            return slot;
    }
}

void XVexilCompiler::GrowIdentIndex() {
    mIdentIndex.assign(mIdentIndex.size() * 2, -1);
    // Slots depend on the mask, so the entries are placed anew after the size changes. Entry 0 is
    // left out, as it was at the start.
    for (std::size_t i = 1; i < mIdents.size(); ++i) {
        const std::string& key = mIdents[i].key;
        mIdentIndex[FindIdent(key, HashKey(key))] = static_cast<int>(i);
    }
}

int XVexilCompiler::Enter(int kind, std::string_view text, int line, int column) {
    // Identifiers share one name space ignoring case; string constants match exactly. The key
    // is a kind prefix and the text, lowered for identifiers; it is only built for a new entry,
    // as most look-ups find one.
    const bool identifier = kind == kVexilKindUser || kind == kVexilKindSystem;
    const char prefix = identifier ? 'i' : 's';
    auto keyChar = [identifier](char c) {
        return identifier && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    };
    // Hashing the prefix first gives the value HashKey would give for the finished key: the
    // identifiers Foo and FOO both hash as "ifoo".
    std::uint32_t hash = (2166136261u ^ static_cast<unsigned char>(prefix)) * 16777619u;
    for (char c : text)
        hash = (hash ^ static_cast<unsigned char>(keyChar(c))) * 16777619u;
    const std::size_t mask = mIdentIndex.size() - 1;
    std::size_t slot = hash & mask;
    for (;; slot = (slot + 1) & mask) {
        const int entry = mIdentIndex[slot];
        if (entry < 0)
            break;
        const std::string& key = mIdents[static_cast<size_t>(entry)].key;
        if (key.size() != text.size() + 1 || key[0] != prefix)
            continue;
        size_t i = 0;
        while (i < text.size() && keyChar(text[i]) == key[i + 1])
            ++i;
        if (i == text.size()) {
            // A repeated name keeps the spelling, kind and position of its entry; only the use
            // count changes here.
            ++mIdents[static_cast<size_t>(entry)].uses;
            return entry;
        }
    }
    std::string key;
    key.reserve(text.size() + 1);
    key += prefix;
    for (char c : text)
        key += keyChar(c);
    const int entry = static_cast<int>(mIdents.size());
    mIdents.push_back(
        Ident{std::string(text), std::move(key), kind, 0, -1, -1, line, column, nullptr});
    mIdentIndex[slot] = entry;
    // Entry 0 is counted too: the ninth entry makes 18 > 16 and doubles the index to 32. The slot
    // found above is out of date after that, so it is filled before growing.
    if (mIdents.size() * 2 > mIdentIndex.size())
        GrowIdentIndex();
    return entry;
}

int XVexilCompiler::Lex(XVexilValue& value) {
    XVexilToken tok;
    mLexer->Next(tok);
    value = XVexilValue::Blank();
    value.value = tok.value;
    value.line = tok.line;
    value.column = tok.column;
    mLastToken = tok.token;
    mLastLine = mLexer->Line();
    mLastColumn = mLexer->Column();
    return tok.token;
}

void XVexilCompiler::SyntaxError(bool stackOverflow) {
    if (mLexer->Aborted())
        return; // the scanner's fatal message already ended this compilation
    if (stackOverflow) {
        Report(ZReport_Fatal, "parser stack overflow");
    } else if (mLastToken == kVexilEnd) {
        Report(ZReport_Error, "unexpected end of file");
    } else {
        // The token the parser stopped at follows: a script author finds the place faster.
        std::string text = "syntax error";
        if (!mLexer->TokenText().empty()) {
            text += " at '";
            text += mLexer->TokenText();
            text += "'";
        }
        Report(ZReport_Error, text);
    }
}

int XVexilCompiler::BraceDepth() const {
    return mLexer->BraceDepth();
}

void XVexilCompiler::BeginSection(const char* component, const char* info) {
    // Sections are announced at brace depth 1 alone, so nested blocks do not change the component
    // shown in locations. The component is set before the report, so the note already carries it.
    if (BraceDepth() != 1)
        return;
    mComponent = component;
    Report(ZReport_Info, info);
}

std::string XVexilCompiler::AlreadyUsed(const char* what, const Ident& id) const {
    return std::string(what) + " " + Quoted(id.name) + " already being used as a " +
           KindName(id.kind);
}

std::string XVexilCompiler::AlreadyExists(const char* what, const Ident& id) const {
    return std::string(what) + " " + Quoted(id.name) + " already exists at (line " +
           std::to_string(id.line) + ", col " + std::to_string(id.column) + ")";
}

int32_t XVexilCompiler::StringOffset(int index) {
    Ident& id = mIdents[static_cast<size_t>(index)];
    // A constant is placed in the output when first needed and its offset kept for later uses; a
    // negative value means not placed yet. The stored name includes its quotes, which are cut off
    // here: "abc" has 5 characters, and substr(1, 3) leaves abc. A name that gets here unplaced
    // must therefore have at least two characters.
    if (id.value < 0)
        id.value = mOutput->AddStringConst(id.name.substr(1, id.name.size() - 2));
    return id.value;
}

// --- declarations

void XVexilCompiler::AddDeclarator(const XVexilValue& name, int constType, int32_t constValue) {
    mDeclarators.push_back(Declarator{name, constType, constValue, true});
}

void XVexilCompiler::AddNegatedDeclarator(const XVexilValue& name, const XVexilValue& constant) {
    Declarator d{name, constant.type, 0, true};
    if (constant.type == XVexilType_String) {
        Report(ZReport_Error, "cannot use '-' operator with non-numeric constants");
        // Marked invalid, the declarator stays in the list but defines no variable.
        d.valid = false;
    } else if (constant.type == XVexilType_Int) {
        // Unsigned arithmetic wraps where negating an int would overflow: 5 gives -5, and
        // -2147483648 stays as it is.
        d.constValue = static_cast<int32_t>(0u - static_cast<uint32_t>(constant.value));
    } else {
        d.constValue = BitsOf(-FloatOf(constant.value));
    }
    mDeclarators.push_back(d);
}

void XVexilCompiler::DefineDeclarators(int type) {
    for (Declarator& d : mDeclarators) {
        if (!d.valid)
            continue;
        // An uninitialised string starts empty, not as whatever text lies at offset 0. (Enter
        // may grow the table, so this comes before any reference into it.)
        if (type == XVexilType_String && d.constType == 0) {
            // For a string, constValue is at first the index of an identifier entry; StringOffset
            // turns it into an offset below. The quotes are part of the text because StringOffset
            // strips them.
            d.constType = XVexilType_String;
            d.constValue = Enter(kVexilKindString, "\"\"", d.name.line, d.name.column);
        }
        Ident& id = mIdents[static_cast<size_t>(d.name.value)];
        int32_t value = d.constValue;
        // Type 0 stands for no initialiser. For an int variable, 2.7 gives a warning and is stored
        // as 2; for a float variable, 3 is stored as the bits of 3.0f. Other mixes are errors and
        // leave the name undefined.
        if (d.constType != 0 && d.constType != type) {
            std::string names = std::string(XVexilTypeName(d.constType)) + " constant";
            if (type == XVexilType_Int && d.constType == XVexilType_Float) {
                Report(ZReport_Warning, names + " loses precision when assigned to " +
                                            XVexilTypeName(type) + " variable " + Quoted(id.name));
                value = TruncateToInt(FloatOf(value));
            } else if (type == XVexilType_Float && d.constType == XVexilType_Int) {
                value = BitsOf(static_cast<float>(value));
            } else {
                Report(ZReport_Error, "cannot assign " + names + " to " + XVexilTypeName(type) +
                                          " variable " + Quoted(id.name));
                continue;
            }
        }
        if (type == XVexilType_String && d.constType == XVexilType_String)
            value = StringOffset(d.constValue);

        // Only a name without a meaning yet can become a variable. Its value is then what
        // AddVariable returned, which the load and store instructions carry as their operand.
        if (id.kind == kVexilKindUser) {
            id.kind = kVexilKindVariable;
            id.value = mOutput->AddVariable(id.name, type, value);
            id.line = d.name.line;
            id.column = d.name.column;
        } else if (id.kind == kVexilKindVariable) {
            Report(ZReport_Error, AlreadyExists("variable", id));
        } else {
            Report(ZReport_Error, AlreadyUsed("variable", id));
        }
    }
    mDeclarators.clear();
}

// --- functions and labels

void XVexilCompiler::DefineFunction(const XVexilValue& name, bool exported) {
    Ident& id = mIdents[static_cast<size_t>(name.value)];
    // A function's value is the code offset where it starts, so this must run before the first
    // instruction of its body is emitted.
    if (id.kind == kVexilKindUser) {
        int32_t entry = mOutput->AddFunction(id.name, CodeLength());
        if (exported)
            mOutput->AddExport(entry);
        id.kind = kVexilKindFunction;
        id.value = CodeLength();
        id.line = name.line;
        id.column = name.column;
    } else if (id.kind == kVexilKindFunction) {
        Report(ZReport_Error, AlreadyExists("function", id));
    } else {
        Report(ZReport_Error, AlreadyUsed("function", id));
    }
}

void XVexilCompiler::EndFunction() {
    // A function ends with its return and four zero bytes: the image layout other readers of
    // compiled scripts expect.
    Emit(XOp_ReturnV);
    mOutput->AppendOperand(0);
}

void XVexilCompiler::DefineLabel(const XVexilValue& name) {
    Ident& id = mIdents[static_cast<size_t>(name.value)];
    // A label defined before any goto names it gets its offset at once and needs no slot. One that
    // a goto has already named has value -1; its offset also goes into the shared slot, where the
    // waiting fixups find it after parsing. A second definition is an error.
    if (id.kind == kVexilKindUser) {
        id.kind = kVexilKindLabel;
        id.value = CodeLength();
        id.line = name.line;
        id.column = name.column;
    } else if (id.kind == kVexilKindLabel && id.value < 0) {
        id.value = CodeLength();
        mLabelOffsets[static_cast<size_t>(id.labelSlot)] = id.value;
        id.line = name.line;
        id.column = name.column;
    } else if (id.kind == kVexilKindLabel) {
        Report(ZReport_Error, AlreadyExists("label", id));
    } else {
        Report(ZReport_Error, AlreadyUsed("label", id));
    }
}

void XVexilCompiler::Goto(const XVexilValue& name) {
    Emit(XOp_BranchGoto);
    int pos = CodeLength();
    Ident& id = mIdents[static_cast<size_t>(name.value)];
    int32_t operand = -1;
    // The first goto to an unknown name makes it a label without an offset and reserves one slot
    // for it. Further gotos before the definition share that slot but add their own fixups, so a
    // single write by DefineLabel serves them all.
    if (id.kind == kVexilKindUser) {
        id.kind = kVexilKindLabel;
        id.value = -1;
        id.labelSlot = static_cast<int>(mLabelOffsets.size());
        mLabelOffsets.push_back(-1);
    }
    if (id.kind == kVexilKindLabel && id.value < 0) {
        mFixups.push_back(Fixup{pos, id.labelSlot, name.value, name.line, name.column});
    } else if (id.kind == kVexilKindLabel) {
        operand = id.value;
    } else {
        Report(ZReport_Error,
               "cannot goto " + Quoted(id.name) + " (it's a " + KindName(id.kind) + ")");
    }
    ++id.uses;
    // The operand is written after an error too, so the instruction keeps its full length. For a
    // pending label it is -1 until Compile patches it.
    mOutput->AppendOperand(operand);
}

void XVexilCompiler::MissingDollar(const XVexilValue& name) {
    Report(ZReport_Error, "expecting user identifier, got " +
                              Quoted(mIdents[static_cast<size_t>(name.value)].name) +
                              " (did you forget a '$'?)");
}

// --- expressions

void XVexilCompiler::EmitWithOperand(int opcode, int32_t operand) {
    mOutput->EmitOpcode(opcode);
    mOutput->AppendOperand(operand);
}

XVexilValue XVexilCompiler::PushConstant(int token, const XVexilValue& constant) {
    XVexilValue v = constant;
    if (token == kVexilIntConst) {
        EmitWithOperand(XOp_PushI, constant.value);
        v.type = XVexilType_Int;
    } else if (token == kVexilFloatConst) {
        EmitWithOperand(XOp_PushF, constant.value);
        v.type = XVexilType_Float;
    } else {
        EmitWithOperand(XOp_PushS, StringOffset(constant.value));
        Emit(XOp_GetString);
        v.type = XVexilType_String;
    }
    return v;
}

const XVexilCompiler::Ident* XVexilCompiler::CheckVariable(const XVexilValue& name) {
    Ident& id = mIdents[static_cast<size_t>(name.value)];
    if (id.kind == kVexilKindVariable) {
        ++id.uses;
        // The pointer goes into the identifier table and holds until Enter adds an entry, so
        // callers use it at once. A null result means that the error has already been reported.
        return &id;
    }
    if (id.kind == kVexilKindUser)
        Report(ZReport_Error,
               "user identifier " + Quoted(id.name) + " not found in symbol definitions");
    else
        Report(ZReport_Error, AlreadyUsed("variable", id));
    return nullptr;
}

XVexilValue XVexilCompiler::LoadVariable(const XVexilValue& name) {
    XVexilValue v = name;
    v.type = XVexilType_Void;
    if (const Ident* id = CheckVariable(name)) {
        int type = mOutput->VariableType(id->value);
        static const int kLoads[] = {XOp_LoadI, XOp_LoadI, XOp_LoadF, XOp_LoadS};
        EmitWithOperand(kLoads[type], id->value);
        v.type = type;
    }
    return v;
}

void XVexilCompiler::Assign(const XVexilValue& name, const XVexilValue& expression) {
    const Ident* id = CheckVariable(name);
    if (!id)
        return;
    // The value to store is on top of the stack, hence depth 0 in both conversions. Float to int
    // warns, int to float is silent, and any other mismatch is an error that emits no store.
    int V = mOutput->VariableType(id->value), E = expression.type;
    if (V == XVexilType_Int && E == XVexilType_Float) {
        Report(ZReport_Warning, "float expression loses precision when assigned to int variable " +
                                    Quoted(id->name));
        EmitWithOperand(XOp_FToI, 0);
    } else if (V == XVexilType_Float && E == XVexilType_Int) {
        EmitWithOperand(XOp_IToF, 0);
    } else if (V != E) {
        Report(ZReport_Error, std::string("cannot assign ") + XVexilTypeName(E) +
                                  " expression to " + XVexilTypeName(V) + " variable " +
                                  Quoted(id->name));
        return;
    }
    static const int kStores[] = {XOp_StoreI, XOp_StoreI, XOp_StoreF, XOp_StoreS};
    EmitWithOperand(kStores[V], id->value);
}

XVexilValue XVexilCompiler::Binary(int op, const XVexilValue& left, const XVexilValue& right) {
    XVexilValue v = left;
    // Built only for a message: sound expressions are the common case.
    auto opText = [op] { return std::string("'") + OperatorText(op) + "'"; };
    // These operators take ints alone and convert nothing. Code for both operands has been emitted
    // by now, so '&&' and '||' combine two finished values and do not skip the right side.
    if (op == '%' || op == kVexilAndAnd || op == kVexilOrOr) {
        if (left.type != XVexilType_Int)
            Report(ZReport_Error,
                   "operator " + opText() +
                       "requires both left and right expressions be of integer type");
        else if (right.type != XVexilType_Int)
            Report(ZReport_Error,
                   "operator " + opText() + "requires right expression be of integer type");
        Emit(op == '%' ? XOp_Modulo : op == kVexilAndAnd ? XOp_And : XOp_Or);
        return v;
    }

    int intOp = 0, floatOp = 0;
    TypedInstruction(op, intOp, floatOp);
    bool comparison = op != '+' && op != '-' && op != '*' && op != '/';
    if (left.type == XVexilType_Void || right.type == XVexilType_Void) {
        Report(ZReport_Error, "cannot use void return with operator " + opText());
        // A failed comparison still counts as int, so an if-statement around it does not report a
        // second error.
        v.type = comparison ? XVexilType_Int : XVexilType_Void;
        return v;
    }
    if (left.type == XVexilType_String || right.type == XVexilType_String) {
        Report(ZReport_Error, "string types not allowed for operator " + opText());
        v.type = comparison ? XVexilType_Int : XVexilType_Void;
        return v;
    }
    if (left.type == right.type) {
        Emit(left.type == XVexilType_Int ? intOp : floatOp);
        v.type = left.type;
    } else {
        // The operand is the distance from the top of the stack. For 1 < 2.5 the int is on the
        // left, one below the top, so IToF gets 1; for 2.5 < 1 it gets 0. The float instruction
        // then suits both sides.
        EmitWithOperand(XOp_IToF, left.type == XVexilType_Int ? 1 : 0);
        Emit(floatOp);
        v.type = XVexilType_Float;
    }
    if (comparison)
        v.type = XVexilType_Int;
    return v;
}

XVexilValue XVexilCompiler::Negate(const XVexilValue& operand) {
    switch (operand.type) {
    case XVexilType_Int:
        Emit(XOp_NegateI);
        break;
    case XVexilType_Float:
        Emit(XOp_NegateF);
        break;
    case XVexilType_Void:
        Report(ZReport_Error, "'-' operator not allowed on void expressions");
        break;
    default:
        Report(ZReport_Error, "'-' operator not allowed on string expressions");
        break;
    }
    return operand;
}

XVexilValue XVexilCompiler::LogicalNot(const XVexilValue& operand) {
    if (operand.type == XVexilType_Int)
        Emit(XOp_Not);
    else
        Report(ZReport_Error, "'!' operator only valid for int expressions");
    XVexilValue v = operand;
    v.type = XVexilType_Int;
    return v;
}

// --- calls

int XVexilCompiler::NewArgumentList(int type) {
    // A list holds the argument types, and the parser refers to it by index, not by reference,
    // because adding further lists may move the earlier ones in memory.
    mArgLists.push_back({type});
    return static_cast<int>(mArgLists.size() - 1);
}

void XVexilCompiler::AppendArgument(int list, int type) {
    mArgLists[static_cast<size_t>(list)].push_back(type);
}

bool XVexilCompiler::CheckSysCall(Ident& id, int argCount) {
    // The first call to a name looks it up and adds one import; later calls find the kind changed
    // and reuse it. The level is checked at the same time, so a forbidden function is reported
    // once, and its argument count is still checked.
    if (id.kind != kVexilKindImport) {
        const XVexilExport* fn = mExports->Lookup(id.name.c_str());
        if (!fn) {
            Report(ZReport_Error,
                   "system function " + Quoted(id.name) + " not found in export table");
            return false;
        }
        if (fn->mLevel > mFunctionSet)
            Report(ZReport_Error,
                   "system function " + Quoted(id.name) + " is an illegal call in this build mode");
        id.kind = kVexilKindImport;
        id.value = mOutput->AddSysImport(
            id.name, fn->mReturnType,
            {fn->mParamTypes.data(), fn->mParamTypes.data() + fn->mParamCount});
        id.import = fn;
    }
    int count = id.import->mParamCount;
    if (argCount != count) {
        Report(ZReport_Error, std::string(argCount < count ? "too few" : "too many") +
                                  " parameters in call to function " + Quoted(id.name) +
                                  " (function takes " + std::to_string(count) + " parameters)");
        return false;
    }
    ++id.uses;
    return true;
}

XVexilValue XVexilCompiler::Call(const XVexilValue& name, int list) {
    XVexilValue v = name;
    v.type = XVexilType_Void;
    static const std::vector<int> kNoArguments;
    const std::vector<int>& args = list < 0 ? kNoArguments : mArgLists[static_cast<size_t>(list)];
    Ident& id = mIdents[static_cast<size_t>(name.value)];
    int n = static_cast<int>(args.size());
    if (!CheckSysCall(id, n))
        return v;
    const XVexilExport& fn = *id.import;
    for (int i = 1; i <= n; ++i) {
        int P = fn.mParamTypes[static_cast<size_t>(i - 1)], E = args[static_cast<size_t>(i - 1)];
        // Arguments were pushed from left to right, so the last is on top and argument i lies n -
        // i below it. With three arguments the first has depth 2.
        int depth = n - i;
        if (P == E)
            continue;
        if (P == XVexilType_Int && E == XVexilType_Float) {
            Report(ZReport_Warning, "float expression loses precision when passed for int "
                                    "parameter " +
                                        std::to_string(i) + " of function " + Quoted(id.name));
            EmitWithOperand(XOp_FToI, depth);
        } else if (P == XVexilType_Float && E == XVexilType_Int) {
            EmitWithOperand(XOp_IToF, depth);
        } else {
            Report(ZReport_Error, std::string("cannot pass ") + XVexilTypeName(E) +
                                      " expression for " + XVexilTypeName(P) + " parameter " +
                                      std::to_string(i) + " of function " + Quoted(id.name));
            return v;
        }
    }
    // The argument count goes on top of the arguments. It must follow the conversions, as it would
    // shift their depths by one.
    EmitWithOperand(XOp_PushI, n);
    static const int kCalls[] = {XOp_CallSysFunctionV, XOp_CallSysFunctionI, XOp_CallSysFunctionF,
                                 XOp_CallSysFunctionS};
    int ret = fn.mReturnType;
    // An import with an unknown return type code gets the fatal instruction in place of a call.
    EmitWithOperand(ret >= 0 && ret <= 3 ? kCalls[ret] : XOp_Fatal, id.value);
    v.type = ret;
    return v;
}

// --- control flow

XVexilValue XVexilCompiler::IfHead(const XVexilValue& condition) {
    XVexilValue v = condition;
    // -1 tells PatchBranch that there is nothing to patch, so parsing can go on after the error
    // without a special case.
    v.pos = -1;
    if (condition.type != XVexilType_Int) {
        Report(ZReport_Error, std::string("expression for if-statement must be of type int - ") +
                                  XVexilTypeName(condition.type) + " not allowed");
        return v;
    }
    Emit(XOp_BranchIfZero);
    // The end of the body is not known yet, so the operand's position is kept in pos for
    // PatchBranch to fill in.
    v.pos = mOutput->AppendOperand(-1);
    return v;
}

XVexilValue XVexilCompiler::ElseKeyword() {
    XVexilValue v = XVexilValue::Blank();
    // This branch ends the if body and skips the else part. The condition's own branch must be
    // patched to the code after it, or a false condition would land here and skip the else part as
    // well.
    Emit(XOp_Branch);
    v.pos = mOutput->AppendOperand(-1);
    return v;
}

void XVexilCompiler::PatchBranch(int pos, int target) {
    if (pos >= 0)
        mOutput->Patch(pos, target);
}

bool CompileVexilSource(const std::string& name, const uint8_t* text, size_t size,
                        XVexilLoadContext& ctx, std::vector<uint8_t>& image) {
    std::unique_ptr<XVexilCompiler> compiler;
    return CompileVexilSourceWith(compiler, name, text, size, ctx, image);
}

bool CompileVexilSourceWith(std::unique_ptr<XVexilCompiler>& compiler, const std::string& name,
                            const uint8_t* text, size_t size, XVexilLoadContext& ctx,
                            std::vector<uint8_t>& image) {
    if (!ctx.mpReporter)
        return false;
    if (!compiler || !compiler->Suits(ctx.mCompileMode, ctx.mFunctionSet, ctx.mpExports))
        compiler =
            std::make_unique<XVexilCompiler>(ctx.mCompileMode, ctx.mFunctionSet, ctx.mpExports);
    // The image and the stack depth are written only after success, so a failed compilation leaves
    // the caller's values as they were.
    if (!compiler->Compile(name, std::string_view(reinterpret_cast<const char*>(text), size),
                           *ctx.mpReporter))
        return false;
    compiler->Output().WriteImage(image);
    ctx.mCompiledMaxDepth = compiler->Output().MaxStackDepth();
    return true;
}
