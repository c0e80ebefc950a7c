/*
 * Compiles a small regular expression language into a byte program and runs it over a text by
 * backtracking. Compile sizes and emits the program with Compiler, then derives hints that let
 * Match skip hopeless start positions. Match has Matcher try the remaining positions and keeps the
 * group offsets and a copy of the matched text, from which Substitute fills a template. The order
 * is therefore Compile, Match, Substitute. A program is a row of nodes, each an opcode byte, a
 * two-byte link relative to the node itself, and for some opcodes an operand right behind it.
 */
#include "engine/core/regex.h"

#include <cstring>

namespace {

// OPEN + k and CLOSE + k mark the two ends of group k, so 21 to 29 and 31 to 39 are taken as well.
// Raising kMaxGroups would make the two ranges collide.
enum Op : uint8_t {
    END = 0,
    BOL = 1,
    EOL = 2,
    ANY = 3,
    ANYOF = 4,
    ANYBUT = 5,
    BRANCH = 6,
    BACK = 7,
    EXACTLY = 8,
    NOTHING = 9,
    STAR = 10,
    PLUS = 11,
    OPEN = 20,
    CLOSE = 30,
};

// Slot 0 is the whole match, which leaves nine for parentheses.
constexpr int kMaxGroups = 10;
constexpr int kNodeSize = 3;
// Next offsets are signed 16 bits, so larger programs cannot be linked.
constexpr size_t kMaxProgram = 32767;

// Parser flags.
constexpr int HASWIDTH = 1; // never matches the empty string
constexpr int SIMPLE = 2;   // a single character: usable as a STAR / PLUS operand
constexpr int SPSTART = 4;  // starts with * or +
constexpr int WORST = 0;

// A "]" is not listed, so outside a set it is an ordinary character.
constexpr const char* kMeta = "^$.[()|?+*\\";

bool IsMult(char c) {
    return c == '*' || c == '+' || c == '?';
}

// The low byte comes first and the sign is restored by the cast: bytes 0xFD 0xFF read as 65533 and
// become -3, a link backwards.
int NextOffset(const uint8_t* prog, int node) {
    return static_cast<int16_t>(static_cast<uint16_t>(prog[node + 1] | (prog[node + 2] << 8)));
}

// Index of the node after `node`, or -1.
int NextNode(const uint8_t* prog, int node) {
    // Offset 0 means "not linked yet", which is what the zero-filled buffer holds for every new
    // node.
    const int off = NextOffset(prog, node);
    return off == 0 ? -1 : node + off;
}

const char* Operand(const uint8_t* prog, int node) {
    return reinterpret_cast<const char*>(prog + node + kNodeSize);
}

} // namespace

// Two passes over the pattern: the first only counts bytes, the second emits into a
// zero-filled buffer of exactly that size. Nodes are addressed by index.
class Regex::Compiler {
public:
    Compiler(const char* pattern, int groupCount, std::vector<uint8_t>* out)
        : mParse(pattern), mGroupCount(groupCount), mOut(out) {}

    // Each parsing method returns the index of its first node or -1. mFailed is checked too
    // because Tail has no return value to report an offset that does not fit.
    bool Run(int& flags) { return Reg(false, flags) >= 0 && !mFailed; }
    size_t Size() const { return mSize; }

private:
    const char* mParse;
    int mGroupCount;
    int mNextGroup = 1;
    std::vector<uint8_t>* mOut; // null while sizing
    // While sizing, mSize and mCode grow together, so a node gets the same index in both passes;
    // while emitting, mCode alone moves.
    size_t mSize = 0;
    size_t mCode = 0;
    bool mFailed = false;

    int Fail() {
        mFailed = true;
        return -1;
    }

    int Node(uint8_t op) {
        const int at = static_cast<int>(mCode);
        if (mOut == nullptr) {
            mSize += kNodeSize;
            mCode += kNodeSize;
            return at;
        }
        (*mOut)[mCode] = op;
        mCode += kNodeSize;
        return at;
    }

    void Emit(char c) {
        if (mOut != nullptr)
            (*mOut)[mCode] = static_cast<uint8_t>(c);
        else
            ++mSize;
        ++mCode;
    }

    // Inserts a node in front of the operand at `opnd`, moving the operand up.
    void Insert(uint8_t op, int opnd) {
        if (mOut == nullptr) {
            mSize += kNodeSize;
            mCode += kNodeSize;
            return;
        }
        std::vector<uint8_t>& p = *mOut;
        // The operand must be the last thing emitted, as everything from opnd to the end moves up
        // by one node. Links inside it are relative and stay correct, and nothing before it may
        // link to it yet; Branch links a piece after Piece has returned. For "a*" the EXACTLY at 3
        // moves to 6 and STAR takes its place at 3.
        std::memmove(&p[opnd + kNodeSize], &p[opnd], mCode - opnd);
        mCode += kNodeSize;
        p[opnd] = op;
        p[opnd + 1] = 0;
        p[opnd + 2] = 0;
    }

    // Sets the next pointer of the last node in the chain from p.
    void Tail(int p, int val) {
        if (mOut == nullptr || p < 0)
            return;
        uint8_t* prog = mOut->data();
        int scan = p;
        // Walks to the node that has no link yet, so repeated calls with the same p append to one
        // chain.
        for (int next; (next = NextNode(prog, scan)) >= 0;)
            scan = next;
        const int off = val - scan;
        if (off > 32767 || off < -32768) {
            mFailed = true;
            return;
        }
        // Stored low byte first, as NextOffset reads it.
        const uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(off));
        prog[scan + 1] = static_cast<uint8_t>(u & 0xFF);
        prog[scan + 2] = static_cast<uint8_t>(u >> 8);
    }

    // Tail on the operand of a BRANCH; nothing for other nodes.
    void OpTail(int p, int val) {
        // A BRANCH has two chains: its link leads to the next alternative, its operand is the
        // alternative itself. This extends the second one.
        if (mOut == nullptr || p < 0 || (*mOut)[p] != BRANCH)
            return;
        Tail(p + kNodeSize, val);
    }

    // Parses alternatives up to ")" or the end of the pattern and joins them. "a|b" becomes BRANCH
    // at 0, EXACTLY "a" at 3, BRANCH at 8, EXACTLY "b" at 11 and END at 16, 19 bytes in all. The
    // links run 0 to 8 to 16, and both EXACTLY nodes link to 16.
    int Reg(bool paren, int& flags) {
        flags = HASWIDTH;
        int ret = -1;
        int group = 0;
        if (paren) {
            // Slot 0 is reserved, so a Regex with three slots accepts two pairs of parentheses and
            // rejects a third.
            if (mNextGroup >= mGroupCount)
                return Fail();
            group = mNextGroup++;
            ret = Node(static_cast<uint8_t>(OPEN + group));
        }
        int branchFlags = 0;
        int br = Branch(branchFlags);
        if (br < 0)
            return -1;
        if (ret >= 0)
            Tail(ret, br);
        else
            ret = br;
        // The whole has width only if every alternative has, while a single alternative with
        // SPSTART is enough to set that flag.
        if (!(branchFlags & HASWIDTH))
            flags &= ~HASWIDTH;
        flags |= branchFlags & SPSTART;
        while (*mParse == '|') {
            ++mParse;
            br = Branch(branchFlags);
            if (br < 0)
                return -1;
            Tail(ret, br);
            if (!(branchFlags & HASWIDTH))
                flags &= ~HASWIDTH;
            flags |= branchFlags & SPSTART;
        }
        const int ender =
            Node(paren ? static_cast<uint8_t>(CLOSE + group) : static_cast<uint8_t>(END));
        Tail(ret, ender);
        if (mOut != nullptr) {
            // Each alternative's own chain must also end at the closing node, or a match would
            // stop there with nowhere to go. OpTail passes over the OPEN and closing nodes on this
            // walk.
            for (int b = ret; b >= 0; b = NextNode(mOut->data(), b))
                OpTail(b, ender);
        }
        if (paren) {
            if (*mParse++ != ')')
                return Fail();
        } else if (*mParse != '\0') {
            return Fail(); // an unmatched ")" or junk at the end
        }
        return ret;
    }

    // Parses one alternative as a chain of pieces. One piece with width gives the whole
    // alternative width, but only the first piece decides SPSTART.
    int Branch(int& flags) {
        flags = WORST;
        const int ret = Node(BRANCH);
        int chain = -1;
        while (*mParse != '\0' && *mParse != '|' && *mParse != ')') {
            int pieceFlags = 0;
            const int latest = Piece(pieceFlags);
            if (latest < 0)
                return -1;
            flags |= pieceFlags & HASWIDTH;
            if (chain < 0)
                flags |= pieceFlags & SPSTART;
            else
                Tail(chain, latest);
            chain = latest;
        }
        // An empty alternative, as in "a|", still needs a node that can be linked onwards.
        if (chain < 0)
            Node(NOTHING);
        return ret;
    }

    int Piece(int& flags) {
        int atomFlags = 0;
        const int ret = Atom(atomFlags);
        if (ret < 0)
            return -1;
        const char op = *mParse;
        if (!IsMult(op)) {
            flags = atomFlags;
            return ret;
        }
        // A loop around something that can match nothing might repeat without consuming input, so
        // "(a*)*" is refused. "?" does not loop and is allowed.
        if (!(atomFlags & HASWIDTH) && op != '?')
            return Fail(); // "*" or "+" on something that can be empty
        // "x*" and "x?" may match nothing, so they lose HASWIDTH and set SPSTART; "x+" keeps
        // HASWIDTH and does not set SPSTART.
        flags = op != '+' ? (WORST | SPSTART) : (WORST | HASWIDTH);
        if (op == '*' && (atomFlags & SIMPLE)) {
            Insert(STAR, ret);
        } else if (op == '*') {
            // x* becomes (x&|): a loop back through a BRANCH, or nothing.
            Insert(BRANCH, ret);
            // The end of x links to BACK, and the next call links BACK to the BRANCH at ret, which
            // closes the loop. The last two calls add the way out: a second BRANCH whose operand
            // is the NOTHING node.
            OpTail(ret, Node(BACK));
            OpTail(ret, ret);
            Tail(ret, Node(BRANCH));
            Tail(ret, Node(NOTHING));
        } else if (op == '+' && (atomFlags & SIMPLE)) {
            Insert(PLUS, ret);
        } else if (op == '+') {
            // x+ becomes x(&|): once, then a loop back or nothing.
            const int next = Node(BRANCH);
            // x stays where it is because it must match once. After it comes a choice between
            // BACK, which returns to x, and an empty alternative that leaves the loop.
            Tail(ret, next);
            Tail(Node(BACK), ret);
            Tail(next, Node(BRANCH));
            Tail(ret, Node(NOTHING));
        } else {
            // x? becomes (x|).
            Insert(BRANCH, ret);
            Tail(ret, Node(BRANCH));
            const int next = Node(NOTHING);
            // Both choices have to meet at the NOTHING node: this links the empty alternative to
            // it, the next line the end of x.
            Tail(ret, next);
            OpTail(ret, next);
        }
        ++mParse;
        if (IsMult(*mParse))
            return Fail(); // two quantifiers in a row
        return ret;
    }

    int Atom(int& flags) {
        flags = WORST;
        int ret = -1;
        switch (*mParse++) {
        case '^':
            ret = Node(BOL);
            break;
        case '$':
            ret = Node(EOL);
            break;
        case '.':
            ret = Node(ANY);
            flags |= HASWIDTH | SIMPLE;
            break;
        case '[': {
            if (*mParse == '^') {
                ret = Node(ANYBUT);
                ++mParse;
            } else {
                ret = Node(ANYOF);
            }
            // Directly after "[" or "[^" these two are plain members, so "[]a]" matches "]" or
            // "a".
            if (*mParse == ']' || *mParse == '-')
                Emit(*mParse++);
            while (*mParse != '\0' && *mParse != ']') {
                if (*mParse == '-') {
                    ++mParse;
                    // A "-" just before the closing bracket is a plain member too.
                    if (*mParse == ']' || *mParse == '\0') {
                        Emit('-');
                    } else {
                        // The lower end was already emitted as a plain member, so the range
                        // resumes one above it: "[a-e]" emits a, then b to e. That is why the test
                        // below compares with to + 1: "[a-a]" passes and adds nothing.
                        int from = static_cast<unsigned char>(mParse[-2]) + 1;
                        const int to = static_cast<unsigned char>(*mParse);
                        if (from > to + 1)
                            return Fail(); // inverted range
                        for (; from <= to; ++from)
                            Emit(static_cast<char>(from));
                        ++mParse;
                    }
                } else {
                    Emit(*mParse++);
                }
            }
            // The terminator lets the matcher search the set with strchr.
            Emit('\0');
            if (*mParse != ']')
                return Fail(); // unterminated set
            ++mParse;
            flags |= HASWIDTH | SIMPLE;
            break;
        }
        case '(': {
            int groupFlags = 0;
            ret = Reg(true, groupFlags);
            if (ret < 0)
                return -1;
            // SIMPLE is dropped even for "(a)", since the group's OPEN and CLOSE nodes must run on
            // each repetition and STAR and PLUS handle bare characters.
            flags |= groupFlags & (HASWIDTH | SPSTART);
            break;
        }
        case '\0':
        case '|':
        case ')':
            return Fail();
        case '?':
        case '+':
        case '*':
            return Fail(); // a quantifier that follows nothing
        case '\\':
            if (*mParse == '\0')
                return Fail();
            ret = Node(EXACTLY);
            Emit(*mParse++);
            Emit('\0');
            flags |= HASWIDTH | SIMPLE;
            break;
        default: {
            --mParse;
            size_t len = std::strcspn(mParse, kMeta);
            if (len == 0)
                return Fail();
            // A quantifier after a run applies to its last character only.
            if (len > 1 && IsMult(mParse[len]))
                --len;
            flags |= HASWIDTH;
            if (len == 1)
                flags |= SIMPLE;
            ret = Node(EXACTLY);
            for (; len > 0; --len)
                Emit(*mParse++);
            Emit('\0');
            break;
        }
        }
        return ret;
    }
};

// Runs a compiled program at one start position per Try. The step count is shared by all tries of
// one Match call, so the budget covers the whole search.
class Regex::Matcher {
public:
    Matcher(const Regex& re, const char* subject) : mProg(re.mProgram.data()), mBol(subject) {}

    bool Try(const char* at, std::vector<int>& start, std::vector<int>& end) {
        mStart = &start;
        mEnd = &end;
        for (size_t i = 0; i < start.size(); ++i)
            start[i] = end[i] = -1;
        mInput = at;
        // mInput is left at the end of the match when Run succeeds, which gives end[0].
        if (Run(0, 0)) {
            start[0] = static_cast<int>(at - mBol);
            end[0] = static_cast<int>(mInput - mBol);
            return true;
        }
        return false;
    }

    bool Exhausted() const { return mSteps > kMaxSteps; }

private:
    // Backtracking is exponential on some patterns; names are short, so a budget that no
    // real match comes near (matching a name takes thousands of steps) keeps a hostile
    // pattern from stalling the program: a match that runs out of it fails.
    static constexpr long kMaxSteps = 1000000;
    // Bounds the call stack. Hitting this limit is an ordinary mismatch: Exhausted does not report
    // it, and the search goes on.
    static constexpr int kMaxDepth = 4000;

    const uint8_t* mProg;
    const char* mBol;
    const char* mInput = nullptr;
    std::vector<int>* mStart = nullptr;
    std::vector<int>* mEnd = nullptr;
    long mSteps = 0;

    // Consumes as many characters as the single-character node accepts and returns the count. The
    // caller gives characters back by resetting mInput.
    int Repeat(int node) {
        const char* scan = mInput;
        const char* opnd = Operand(mProg, node);
        switch (mProg[node]) {
        case ANY:
            scan += std::strlen(scan);
            break;
        case EXACTLY:
            // The operand is one non-null character, so the text's terminator ends this loop.
            while (*opnd == *scan)
                ++scan;
            break;
        case ANYOF:
            while (*scan != '\0' && std::strchr(opnd, *scan) != nullptr)
                ++scan;
            break;
        case ANYBUT:
            while (*scan != '\0' && std::strchr(opnd, *scan) == nullptr)
                ++scan;
            break;
        default:
            break;
        }
        const int count = static_cast<int>(scan - mInput);
        mInput = scan;
        return count;
    }

    // Follows the links from scan and returns true once END is reached, so true means that the
    // entire rest of the pattern matched. It recurses where there is a choice or a group edge and
    // loops otherwise. After false mInput may have moved, so callers that try again restore it.
    bool Run(int scan, int depth) {
        if (depth > kMaxDepth)
            return false;
        while (scan >= 0) {
            if (++mSteps > kMaxSteps)
                return false;
            int next = NextNode(mProg, scan);
            const uint8_t op = mProg[scan];
            switch (op) {
            case BOL:
                if (mInput != mBol)
                    return false;
                break;
            case EOL:
                if (*mInput != '\0')
                    return false;
                break;
            case ANY:
                if (*mInput == '\0')
                    return false;
                ++mInput;
                break;
            case EXACTLY: {
                const char* opnd = Operand(mProg, scan);
                const size_t len = std::strlen(opnd);
                if (std::strncmp(opnd, mInput, len) != 0)
                    return false;
                mInput += len;
                break;
            }
            case ANYOF:
                if (*mInput == '\0' || std::strchr(Operand(mProg, scan), *mInput) == nullptr)
                    return false;
                ++mInput;
                break;
            case ANYBUT:
                if (*mInput == '\0' || std::strchr(Operand(mProg, scan), *mInput) != nullptr)
                    return false;
                ++mInput;
                break;
            case NOTHING:
            case BACK:
                break;
            case BRANCH: {
                if (next < 0 || mProg[next] != BRANCH) {
                    next = scan + kNodeSize; // a single choice: no need to recurse
                    break;
                }
                // Alternatives are tried in order, and the first that lets the rest match wins,
                // not the longest: "a|ab" on "ab" matches just "a".
                do {
                    const char* save = mInput;
                    if (Run(scan + kNodeSize, depth + 1))
                        return true;
                    mInput = save;
                    scan = NextNode(mProg, scan);
                } while (scan >= 0 && mProg[scan] == BRANCH);
                return false;
            }
            case STAR:
            case PLUS: {
                // When a literal follows, its first character rules out most lengths without a
                // recursive call.
                const char nextCh =
                    (next >= 0 && mProg[next] == EXACTLY) ? *Operand(mProg, next) : '\0';
                const int min = op == STAR ? 0 : 1;
                const char* save = mInput;
                int count = Repeat(scan + kNodeSize);
                // Longest first, giving back one character per round. For "a*ab" on "aaab" Repeat
                // takes 3; the next character is then "b", not "a", so count drops to 2 and "ab"
                // matches.
                while (count >= min) {
                    if (nextCh == '\0' || *mInput == nextCh) {
                        if (Run(next, depth + 1))
                            return true;
                    }
                    --count;
                    mInput = save + count;
                }
                return false;
            }
            case END:
                return true;
            default:
                // Offsets are recorded while the recursion unwinds, after the rest has matched, so
                // failed attempts leave none behind. The deepest call records first, which for a
                // repeated group is its last repetition: "(a|b)+" on "ab" gives group 1 the range
                // 1 to 2.
                if (op > OPEN && op < OPEN + kMaxGroups) {
                    const int k = op - OPEN;
                    const char* save = mInput;
                    if (!Run(next, depth + 1))
                        return false;
                    // The outermost successful repetition keeps its value.
                    if ((*mStart)[k] < 0)
                        (*mStart)[k] = static_cast<int>(save - mBol);
                    return true;
                }
                if (op > CLOSE && op < CLOSE + kMaxGroups) {
                    const int k = op - CLOSE;
                    const char* save = mInput;
                    if (!Run(next, depth + 1))
                        return false;
                    if ((*mEnd)[k] < 0)
                        (*mEnd)[k] = static_cast<int>(save - mBol);
                    return true;
                }
                return false; // a corrupt program matches nothing
            }
            scan = next;
        }
        return false;
    }
};

// n counts the whole match as well and is clamped to 1..10.
Regex::Regex(int n) : mGroupCount(n < 1 ? 1 : n > kMaxGroups ? kMaxGroups : n) {
    mStart.assign(static_cast<size_t>(mGroupCount), -1);
    mEnd.assign(static_cast<size_t>(mGroupCount), -1);
}

Regex::~Regex() = default;

// Returns this on success and null on failure. The previous program is dropped first, so after a
// failed call Match returns -1 until a later Compile succeeds.
Regex* Regex::Compile(const char* pattern) {
    mProgram.clear();
    mCompiled = false;
    mFirstChar = 0;
    mAnchored = false;
    mMust = -1;
    mMustLength = 0;
    mMatchCopy.reset();
    if (pattern == nullptr)
        return nullptr;

    int flags = 0;
    Compiler sizing(pattern, mGroupCount, nullptr);
    if (!sizing.Run(flags) || sizing.Size() > kMaxProgram)
        return nullptr;
    // Zero filling matters: Tail takes a zero link as the end of a chain.
    std::vector<uint8_t> program(sizing.Size(), 0);
    Compiler emit(pattern, mGroupCount, &program);
    if (!emit.Run(flags))
        return nullptr;

    const uint8_t* prog = program.data();
    // The hints apply only when there is a single top-level alternative.
    const int after = NextNode(prog, 0);
    // Node 0 is the first BRANCH. If its link leads straight to END there is no second
    // alternative, and the node behind it starts every match.
    if (after >= 0 && prog[after] == END) {
        const int first = kNodeSize;
        if (prog[first] == EXACTLY)
            mFirstChar = *Operand(prog, first);
        else if (prog[first] == BOL)
            mAnchored = true;
        // Such a pattern can begin almost anywhere, so a literal that any match must contain is
        // looked up instead. The walk stays on the top-level chain and thus skips optional and
        // repeated operands. ".*foo.*ab" selects "foo"; on equal lengths the later literal wins.
        if (flags & SPSTART) {
            size_t longest = 0;
            for (int scan = first; scan >= 0; scan = NextNode(prog, scan)) {
                if (prog[scan] == EXACTLY && std::strlen(Operand(prog, scan)) >= longest) {
                    mMust = scan + kNodeSize;
                    longest = std::strlen(Operand(prog, scan));
                }
            }
            mMustLength = static_cast<int>(longest);
        }
    }
    mProgram = std::move(program);
    mCompiled = true;
    return this;
}

// Returns the offset of the leftmost match, or -1. Results of the previous call are cleared before
// anything can fail.
int Regex::Match(const char* text) {
    mMatchCopy.reset();
    for (int i = 0; i < mGroupCount; ++i)
        mStart[i] = mEnd[i] = -1;
    if (text == nullptr || !mCompiled)
        return -1;
    // A plain substring search rejects the text before any backtracking.
    if (mMust >= 0 &&
        std::strstr(text, reinterpret_cast<const char*>(mProgram.data() + mMust)) == nullptr)
        return -1;

    Matcher matcher(*this, text);
    const char* found = nullptr;
    if (mAnchored) {
        if (matcher.Try(text, mStart, mEnd))
            found = text;
    } else if (mFirstChar != '\0') {
        for (const char* s = std::strchr(text, mFirstChar); s != nullptr && !matcher.Exhausted();
             s = std::strchr(s + 1, mFirstChar)) {
            if (matcher.Try(s, mStart, mEnd)) {
                found = s;
                break;
            }
        }
    } else {
        const char* s = text;
        do {
            if (matcher.Try(s, mStart, mEnd)) {
                found = s;
                break;
            }
        } while (*s++ != '\0' && !matcher.Exhausted());
    }
    if (found == nullptr) {
        // A failed Try may leave offsets behind, so they are cleared again.
        for (int i = 0; i < mGroupCount; ++i)
            mStart[i] = mEnd[i] = -1;
        return -1;
    }
    // Substitute reads this copy, so the caller's text need not outlive the call.
    mMatchCopy.emplace(text + mStart[0], static_cast<size_t>(mEnd[0] - mStart[0]));
    return mStart[0];
}

int Regex::GetMatchLength() const {
    if (mStart[0] < 0 || mEnd[0] < 0)
        return 0;
    return mEnd[0] - mStart[0];
}

int Regex::GroupStart(int k) const {
    return k >= 0 && k < mGroupCount ? mStart[k] : -1;
}

int Regex::GroupEnd(int k) const {
    return k >= 0 && k < mGroupCount ? mEnd[k] : -1;
}

// Expands "&" and "\0" to the whole match and "\1" to "\9" to groups. After "(.+)-(.+)" matched
// "ab-cd", the template "\2_\1" gives "cd_ab". Without a match the result is nullopt, distinct
// from an empty string.
std::optional<std::string> Regex::Substitute(const char* templ) const {
    if (!mMatchCopy || templ == nullptr)
        return std::nullopt;
    std::string out;
    const std::string& whole = *mMatchCopy;
    for (const char* src = templ; *src != '\0';) {
        char c = *src++;
        int no = -1;
        if (c == '&')
            no = 0;
        else if (c == '\\' && *src >= '0' && *src <= '9')
            no = *src++ - '0';
        if (no < 0) {
            // "\\" and "\&" yield the second character; a backslash before anything else is copied
            // as it stands.
            if (c == '\\' && (*src == '\\' || *src == '&'))
                c = *src++;
            out += c;
            continue;
        }
        // A group the object has no slot for, or one that did not take part, is empty.
        if (no >= mGroupCount || mStart[no] < 0 || mEnd[no] < mStart[no])
            continue;
        // Group offsets count from the start of the text, the copy from the start of the match:
        // for a match at 5, a group at 7 to 9 is read from 2 with length 2.
        const int from = mStart[no] - mStart[0];
        const int len = mEnd[no] - mStart[no];
        if (from < 0 || static_cast<size_t>(from + len) > whole.size())
            continue;
        out.append(whole, static_cast<size_t>(from), static_cast<size_t>(len));
    }
    return out;
}
