// Writes the command surface of `Generics` from the engine's table of exported functions, so
// the table stays the one list of script functions: a method declaration and a handler for
// every production and development function, and a "not available yet" body for each one
// that no hand-written code implements.
//
//   gengenerics <commands.txt> <output directory>
//
// commands.txt names, one per line, the functions whose methods are written by hand ("NAME
// built") and those whose handlers and methods are written by hand because several script
// functions share one implementation ("NAME shared" while that implementation is not
// available yet, "NAME shared-built" once it is); "#" starts a comment.

#include "engine/script/vexil_export_table.h"
#include "engine/script/vexil_types.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Everything but int and float maps to a string, void included, so callers must test for void
// first. Getter has to make the same choices, or a handler would pass a value of the wrong type.
const char* CType(int type) {
    switch (type) {
    case XVexilType_Int:
        return "int";
    case XVexilType_Float:
        return "float";
    default:
        return "const char*";
    }
}

const char* Getter(int type) {
    switch (type) {
    case XVexilType_Int:
        return "GetInt";
    case XVexilType_Float:
        return "GetFloat";
    default:
        return "GetString";
    }
}

// Besides malformed words this refuses the type words and the names Describe gives its own leading
// parameters; a script parameter called "result" would otherwise be declared twice in one method.
// A type of two words, as in "unsigned int x", yields the name "int" and is refused here too.
bool IsIdentifier(const std::string& word) {
    if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0])))
        return false;
    for (char c : word)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return word != "int" && word != "float" && word != "string" && word != "result" &&
           word != "preload" && word != "notify" && word != "context";
}

// Parameter names from the display text when it names every parameter, else a1, a2...
std::vector<std::string> ParamNames(const XVexilExport& fn) {
    // The second word of each comma-separated piece is taken as the name: "F(int a, float b)"
    // gives a and b, while "F(int, float)" gives two empty names.
    std::vector<std::string> names;
    const std::string sig = fn.mSignature;
    const auto open = sig.find('('), close = sig.rfind(')');
    if (open != std::string::npos && close != std::string::npos && close > open) {
        std::stringstream pieces(sig.substr(open + 1, close - open - 1));
        std::string piece;
        while (std::getline(pieces, piece, ',')) {
            std::stringstream words(piece);
            std::string type, name;
            words >> type >> name;
            names.push_back(name);
        }
    }
    std::set<std::string> seen;
    // All or nothing: a wrong count, one bad name or a repeated name drops the whole list, so real
    // names and numbered ones are never mixed.
    bool usable = static_cast<int>(names.size()) == fn.mParamCount;
    for (const std::string& name : names)
        usable = usable && IsIdentifier(name) && seen.insert(name).second;
    if (!usable) {
        names.clear();
        for (int i = 0; i < fn.mParamCount; ++i)
            names.push_back("a" + std::to_string(i + 1));
    }
    return names;
}

// The three lists run in parallel: index i means the same parameter in each.
struct Parts {
    std::vector<std::string> types; // C++ parameter types in call order
    std::vector<std::string> names;
    std::vector<std::string> args; // handler's argument expressions
};

// Fixes the order of a method's parameters: mode, wait, context, result, then the script's own.
// Declaration, handler call and pending body are all built from this one description, so they
// agree as long as every step adds to all three lists.
Parts Describe(const XVexilExport& fn) {
    Parts p;
    if (fn.mFlags & XVexilFlag_Mode) {
        p.types.push_back("int");
        p.names.push_back("preload");
        p.args.push_back("PreloadOf(c)");
    }
    if (fn.mFlags & XVexilFlag_Wait) {
        p.types.push_back("GNotification*");
        p.names.push_back("notify");
        p.args.push_back("c.GetWait()");
    }
    if (fn.mFlags & XVexilFlag_Context) {
        p.types.push_back("XVexilContext*");
        p.names.push_back("context");
        p.args.push_back("c.GetContext()");
    }
    if (fn.mReturnType != XVexilType_Void) {
        p.types.push_back(std::string(CType(fn.mReturnType)) + "*");
        p.names.push_back("result");
        // Names the local variable r that main writes into the handler of each function with a
        // result.
        p.args.push_back("&r");
    }
    const std::vector<std::string> names = ParamNames(fn);
    for (int i = 0; i < fn.mParamCount; ++i) {
        const int type = fn.mParamTypes[static_cast<std::size_t>(i)];
        p.types.push_back(CType(type));
        p.names.push_back(names[static_cast<std::size_t>(i)]);
        // The index counts script parameters only, so the leading parameters do not shift it.
        p.args.push_back(std::string("c.") + Getter(type) + "(" + std::to_string(i) + ")");
    }
    return p;
}

// With b each item is followed by its partner, "int*" and "result" giving "int* result"; b must
// then be at least as long as a. Without b the items stand alone, as call arguments do.
std::string Join(const std::vector<std::string>& a, const std::vector<std::string>* b) {
    std::string out;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i)
            out += ", ";
        out += a[i];
        if (b)
            out += " " + (*b)[i];
    }
    return out;
}

bool Write(const std::string& path, const std::string& text) {
    // Unchanged output keeps its time stamp, so nothing that includes it is rebuilt.
    std::ifstream old(path, std::ios::binary);
    std::stringstream was;
    was << old.rdbuf();
    // A missing file fails the stream test, so it is written even when the new text is empty.
    if (old && was.str() == text)
        return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gengenerics <commands.txt> <output directory>\n";
        return 2;
    }
    // Names from the list with their marks. The loop over the exports removes each one it
    // generates a method for, and what is left is checked afterwards. A name listed twice keeps
    // its last mark.
    std::map<std::string, std::string> marks;
    {
        std::ifstream list(argv[1]);
        if (!list) {
            std::cerr << argv[1] << ": cannot open\n";
            return 1;
        }
        std::string line;
        int number = 0;
        while (std::getline(list, line)) {
            ++number;
            // Without a "#" find returns npos and substr keeps the whole line.
            line = line.substr(0, line.find('#'));
            std::stringstream words(line);
            std::string name, mark;
            if (!(words >> name))
                continue;
            if (!(words >> mark) ||
                (mark != "built" && mark != "shared" && mark != "shared-built")) {
                std::cerr << argv[1] << ":" << number
                          << ": expected NAME built, shared or shared-built\n";
                return 1;
            }
            marks[name] = mark;
        }
    }
    const XVexilExportTable table(XVexilExportTable::Builtins().size(),
                                  XVexilExportTable::Builtins().data());
    std::string methods = "// Generated by gengenerics from the engine's export table.\n";
    // Each of the three texts starts with the same heading line. The bindings are appended to the
    // handlers at the end because the array takes the handlers' addresses and must follow their
    // definitions.
    std::string handlers = methods, pending = methods;
    std::string bindings = "const GeneratedHandler kGeneratedHandlers[] = {\n";
    std::string names = "namespace {\nconst char* const kPendingCommands[] = {\n";
    for (const XVexilExport* fn : XVexilExportTable::Builtins()) {
        // A function above development level gets no code, and its name stays in marks, so marking
        // it "built" ends in the error below.
        if (fn->mLevel > XVexilLevel_Development)
            continue;
        const std::string name = fn->mName;
        const auto mark = marks.find(name);
        // Shared functions get neither declaration, handler nor binding. Those marked plain
        // "shared" are still listed as pending. Their marks stay in the map for the check at the
        // end.
        if (mark != marks.end() && mark->second != "built") {
            if (mark->second == "shared")
                names += "    \"" + name + "\",\n";
            continue;
        }
        const Parts p = Describe(*fn);
        methods += "int " + name + "(" + Join(p.types, &p.names) + ");\n";
        // An int function F with one string parameter gets the call G(c).F(&r, c.GetString(0)),
        // with r declared before it and returned to the script after it.
        std::string call = "G(c)." + name + "(" + Join(p.args, nullptr) + ")";
        handlers += "int " + name + "(XVexilCall& c) {\n";
        if (fn->mReturnType == XVexilType_Void) {
            handlers += "    return " + call + ";\n";
        } else {
            const int t = fn->mReturnType;
            // The starting value is what the script receives if the method never sets its result.
            handlers += std::string("    ") + CType(t) +
                        (t == XVexilType_String ? " r = \"\";\n" : " r = 0;\n");
            handlers += "    const int rc = " + call + ";\n";
            // The result is handed over whatever rc says, and a null string is turned into an
            // empty one first.
            handlers +=
                std::string("    ") + (t == XVexilType_Int     ? "c.ReturnInt(r);\n"
                                       : t == XVexilType_Float ? "c.ReturnFloat(r);\n"
                                                               : "c.ReturnString(r ? r : \"\");\n");
            handlers += "    return rc;\n";
        }
        handlers += "}\n";
        bindings += "    {\"" + name + "\", &" + name + "},\n";
        // Not in the list at all: the method gets a body that only reports itself as not
        // available.
        if (mark == marks.end()) {
            const std::string result = fn->mReturnType != XVexilType_Void ? ", result" : "";
            // Only "result" keeps its name, because the body passes it on; the others are unused
            // and would draw compiler warnings. No script parameter can match, since IsIdentifier
            // refuses that name.
            std::vector<std::string> named = p.names;
            for (std::size_t i = 0; i < named.size(); ++i)
                if (named[i] != "result")
                    named[i] = "";
            std::string params;
            for (std::size_t i = 0; i < p.types.size(); ++i)
                params += (i ? ", " : "") + p.types[i] + (named[i].empty() ? "" : " result");
            pending += "int Generics::" + name + "(" + params + ") {\n    return NotAvailable(\"" +
                       name + "\"" + result + ");\n}\n";
            names += "    \"" + name + "\",\n";
        }
        // Must come last in the loop body, as it invalidates the iterator tested above.
        marks.erase(name);
    }
    // A "built" mark still here matched no generated method, so it is an error even if the table
    // knows the name. A shared mark only has to exist in the table. This runs before anything is
    // written, so a bad list leaves the old output in place.
    for (const auto& [name, mark] : marks) {
        if (mark == "built" || !table.Lookup(name.c_str())) {
            std::cerr << argv[1] << ": " << name << " is no production or development function"
                      << (mark == "built" ? " with a generated method" : "") << "\n";
            return 1;
        }
    }
    bindings += "};\n";
    // The closing null keeps the array whole when nothing is pending.
    names += "    nullptr,\n};\n} // namespace\n";
    const std::string dir = argv[2];
    // Stops at the first failure; files written before it stay.
    if (!Write(dir + "/generics_methods.inc", methods) ||
        !Write(dir + "/generics_handlers.inc", handlers + bindings) ||
        !Write(dir + "/generics_pending.inc", pending + names)) {
        std::cerr << dir << ": cannot write the generated files\n";
        return 1;
    }
    return 0;
}
