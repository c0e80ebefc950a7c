#!/usr/bin/env python3
"""Groups a target's C++ files into batches, each compiled as one file that includes them.

Usage: unity_batches.py ROOT OUTDIR SIZE FILE...

Prints the target's new sources, one a line: the batch files written into OUTDIR and the files
that compile on their own. A batch names its files relative to ROOT, found through the include
path, so its text is the same in any checkout and the compiler cache hits in a fresh clone.

A name one file declares for itself (in an unnamed namespace, `static`, a namespace-scope
constant or alias) would join the lookups of the other files in its batch and of the headers
they read: two files where one, or a header of the checkout it includes, names what the other
declares that way never share a batch. A file that leaves a macro or a diagnostic pragma in
force comes last in its batch, one such file to a batch. A file compiles alone when it has a
namespace-scope `using namespace` (the namespace's names would meet those of every header the
batch read before it) or multi-versioned functions (their resolvers run while the program is
being relocated, before a sanitizer's runtime is set up, and in a batch one crashed a
ThreadSanitizer build at start). OUTDIR/files.txt lists the files placed so, with the reason.
"""

import os
import re
import sys

KEYWORDS = {
    "alignas", "alignof", "auto", "bool", "char", "char8_t", "char16_t", "char32_t", "class",
    "const", "consteval", "constexpr", "constinit", "decltype", "default", "delete", "double",
    "enum", "explicit", "extern", "float", "friend", "inline", "int", "long", "mutable",
    "noexcept", "operator", "register", "short", "signed", "static", "static_assert", "struct",
    "template", "thread_local", "typedef", "typename", "union", "unsigned", "using", "virtual",
    "void", "volatile", "wchar_t", "requires", "concept", "namespace", "return", "sizeof",
}

TOKEN = re.compile(
    r"""
    (?P<raw>R"(?P<delim>[^ ()\\\t\n]{0,16})\()        # raw string start
  | (?P<str>"(?:\\.|[^"\\\n])*")
  | (?P<chr>'(?:\\.|[^'\\\n])*')
  | (?P<line>//[^\n]*)
  | (?P<block>/\*.*?\*/)
  | (?P<ident>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<num>\.?[0-9](?:[eEpP][+-]|[A-Za-z0-9_.'])*)
  | (?P<scope>::)
  | (?P<punct>[{}()\[\];=,<>:])
  | (?P<other>\S)
    """,
    re.VERBOSE | re.DOTALL,
)
DIRECTIVE = re.compile(r"^[ \t]*#[ \t]*(\w+)[ \t]*(.*)$")


def split_preprocessor(text):
    """Returns the code without directives, and the directives (keyword, rest) in order."""
    text = re.sub(r"\\\n", " ", text)
    code, directives = [], []
    in_block = False
    for line in text.split("\n"):
        # A directive starts a line that is not inside a block comment.
        match = None if in_block else DIRECTIVE.match(line)
        if match:
            directives.append((match.group(1), match.group(2)))
            code.append("")
            continue
        code.append(line)
        # Block comments spanning lines hide what looks like a directive.
        stripped = re.sub(r'"(?:\\.|[^"\\])*"', "", line)
        stripped = re.sub(r"//.*", "", stripped)
        for mark in re.findall(r"/\*|\*/", stripped):
            in_block = mark == "/*"
    return "\n".join(code), directives


def tokens(code):
    position = 0
    while True:
        match = TOKEN.search(code, position)
        if not match:
            return
        kind = match.lastgroup
        if kind == "raw" or match.group("raw"):
            end = code.find(")" + (match.group("delim") or "") + '"', match.end())
            position = len(code) if end < 0 else end + len(match.group("delim") or "") + 2
            yield "LIT"
            continue
        position = match.end()
        if kind in ("line", "block"):
            continue
        if kind in ("str", "chr", "num"):
            yield "LIT"
            continue
        yield match.group(0)


def without_attributes(stream):
    """Drops [[attribute]] lists and __attribute__((...)), which sit around a declaration's
    name."""
    pending = None
    depth = 0
    gnu = 0
    for token in stream:
        if token == "__attribute__" and not depth:
            gnu = -1
            continue
        if gnu:
            gnu = (1 if gnu < 0 else gnu) + (token == "(") - (token == ")")
            if gnu == 1 and token == ")":
                gnu = 0
            continue
        if depth:
            if token == "[":
                depth += 1
            elif token == "]":
                depth -= 1
            continue
        if pending is not None:
            if token == "[":
                depth = 2
                pending = None
                continue
            yield pending
            pending = None
        if token == "[":
            pending = token
            continue
        yield token
    if pending is not None:
        yield pending


def is_macro_name(name):
    return name.upper() == name


def declared_name(decl):
    """The name a namespace-scope declaration introduces, or None."""
    # Leading attributes and template heads say nothing of the name.
    words = list(decl)
    if not words:
        return None
    if words[0] == "template":
        depth = 0
        for index, token in enumerate(words[1:], 1):
            if token == "<":
                depth += 1
            elif token == ">":
                depth -= 1
                if depth == 0:
                    words = words[index + 1:]
                    break
    if not words or words[0] in ("static_assert", "extern", "friend", "return"):
        return None
    if words[0] == "namespace":
        return words[1] if len(words) > 2 and words[2] == "=" else None
    if words[0] == "using":
        if len(words) > 2 and words[2] == "=":
            return words[1]
        return None
    if words[0] == "typedef":
        names = [t for t in words if re.match(r"[A-Za-z_]\w*$", t) and t not in KEYWORDS]
        return names[-1] if names else None
    # A type's head: struct Name, enum class Name : base.
    for index, token in enumerate(words):
        if token in ("(", "=", ";", "{", "["):
            break
        if token in ("class", "struct", "union", "enum"):
            rest = [t for t in words[index + 1:] if t not in ("class", "struct")]
            # `struct Foo bar;` declares a variable of the type; its name is the variable's.
            following = [t for t in rest[1:] if t not in ("final",)]
            if rest and (not following or following[0] in ("{", ":", ";")):
                return rest[0]
            break
    # A function or a variable: the name before its parameters, initialiser or end.
    depth = 0
    for index, token in enumerate(words):
        if token == "<":
            depth += 1
        elif token == ">":
            depth -= 1
        elif depth <= 0 and token in ("(", "=", ";", "{", "[", ","):
            if index == 0:
                return None
            name = words[index - 1]
            if index >= 2 and words[index - 2] in ("::", "operator", "~"):
                return None
            if name in KEYWORDS or not re.match(r"[A-Za-z_]\w*$", name):
                return None
            if "operator" in words[:index]:
                return None
            return name
    return None


def internal_names(code):
    """Names with internal linkage or no linkage at namespace scope, and whether a
    namespace-scope `using namespace` is present."""
    names = set()
    leaks_using = False
    # Each open brace: "ns" (named namespace or extern block), "anon", "enum" (an unscoped
    # enumeration's body), "body" (a function's), or "other".
    stack = []
    decl = []
    paren = 0
    recorded = False

    def namespace_scope():
        return all(kind in ("ns", "anon") for kind in stack)

    def in_anonymous():
        return "anon" in stack

    def record(words):
        nonlocal recorded
        if recorded:
            return
        recorded = True
        name = declared_name(words)
        if not name or is_macro_name(name):
            return
        head = words[: words.index(name)] if name in words else words
        if (in_anonymous() or "static" in head or "constexpr" in head or "const" in head
                or words[0] in ("using", "typedef", "namespace")):
            if "extern" not in head and "inline" not in head:
                names.add(name)

    enum_expect = False
    for token in without_attributes(tokens(code)):
        if stack and stack[-1] == "enum":
            if token == "{":
                stack.append("other")
            elif token == "}":
                stack.pop()
                decl.append("}")
            elif token == ",":
                enum_expect = True
            elif enum_expect and re.match(r"[A-Za-z_]\w*$", token):
                if not is_macro_name(token):
                    names.add(token)
                enum_expect = False
            continue
        if not namespace_scope():
            if token == "{":
                stack.append("other")
            elif token == "}":
                kind = stack.pop()
                if namespace_scope():
                    if kind == "body":
                        decl, recorded = [], False
                    else:
                        decl.append("}")
            continue
        if token == "(":
            paren += 1
        elif token == ")":
            paren -= 1
        if paren > 0:
            decl.append(token)
            continue
        if token == "{":
            if decl[:1] == ["inline"] and decl[1:2] == ["namespace"]:
                decl = decl[1:]
            if decl and decl[0] == "namespace":
                stack.append("ns" if len(decl) > 1 else "anon")
                decl, recorded = [], False
            elif decl and decl[0] == "extern" and len(decl) >= 2 and decl[1] == "LIT":
                stack.append("ns")
                decl, recorded = [], False
            else:
                record(decl + ["{"])
                head = decl
                is_type = any(t in ("class", "struct", "union", "enum") for t in head[:4])
                initialiser = "=" in decl
                if head[:1] == ["enum"] and "class" not in head[:2] and "struct" not in head[:2]:
                    stack.append("enum")
                    enum_expect = True
                elif is_type or initialiser:
                    stack.append("other")
                else:
                    stack.append("body")
            continue
        if token == "}":
            if stack:
                stack.pop()
            decl, recorded = [], False
            continue
        if token == ";":
            if decl[:2] == ["using", "namespace"]:
                leaks_using = True
            elif decl:
                record(decl + [";"])
            decl, recorded = [], False
            continue
        if token in ("=", "[") or token == ",":
            if decl and not recorded and token in ("=", "["):
                record(decl + [token])
        decl.append(token)
    return names, leaks_using


def reasons_left_in_force(directives):
    """What a file leaves in force for the text after it."""
    reasons = []
    defined = []
    for keyword, rest in directives:
        name = re.match(r"\w+", rest)
        if keyword == "define" and name:
            defined.append(name.group(0))
        elif keyword == "undef" and name and name.group(0) in defined:
            defined = [d for d in defined if d != name.group(0)]
    if defined:
        reasons.append("macros left defined: " + " ".join(sorted(set(defined))))
    pushes = sum(1 for k, r in directives if k == "pragma" and re.search(r"\bpush\b", r))
    pops = sum(1 for k, r in directives if k == "pragma" and re.search(r"\bpop\b", r))
    if pushes != pops or any(
        k == "pragma" and re.search(r"\b(optimize|ignored|warning|error)\b", r) and pushes == 0
        for k, r in directives
    ):
        reasons.append("pragmas left in force")
    return reasons


def write_if_changed(path, content):
    try:
        with open(path, encoding="utf-8") as existing:
            if existing.read() == content:
                return
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as out:
        out.write(content)


INCLUDE = re.compile(r'"([^"]+)"')


class Headers:
    """The identifiers of the checkout's headers a file includes, directly or through others."""

    def __init__(self, root):
        self.root = root
        self.read = {}

    def _scan(self, path):
        if path not in self.read:
            with open(path, encoding="utf-8", errors="replace") as source:
                code, directives = split_preprocessor(source.read())
            words = {t for t in tokens(code) if re.match(r"[A-Za-z_]", t)}
            self.read[path] = (words, self.resolve(path, directives))
        return self.read[path]

    def resolve(self, path, directives):
        found = []
        for keyword, rest in directives:
            match = INCLUDE.match(rest) if keyword == "include" else None
            if not match:
                continue
            for base in (os.path.dirname(path), self.root):
                candidate = os.path.normpath(os.path.join(base, match.group(1)))
                if os.path.isfile(candidate):
                    found.append(candidate)
                    break
        return found

    def words(self, path, directives):
        seen, words = set(), set()
        pending = self.resolve(path, directives)
        while pending:
            header = pending.pop()
            if header in seen:
                continue
            seen.add(header)
            header_words, includes = self._scan(header)
            words |= header_words
            pending.extend(includes)
        return words


def main():
    root, outdir, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    files = sorted(set(sys.argv[4:]), key=lambda p: os.path.relpath(p, root))
    os.makedirs(outdir, exist_ok=True)
    alone, report, batches = [], [], []
    headers = Headers(root)
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as source:
            text = source.read()
        code, directives = split_preprocessor(text)
        names, leaks_using = internal_names(code)
        # What the file and the checkout's headers it includes name: a header first read in a
        # batch after another file's helper would see that helper too.
        words = {t for t in tokens(code) if re.match(r"[A-Za-z_]", t)}
        words |= headers.words(path, directives)
        relative = os.path.relpath(path, root)
        own = []
        if re.search(r"\btarget_clones\b", text):
            own.append("multi-versioned functions (target_clones)")
        # The namespace's names would meet those of every header the batch read before.
        if leaks_using:
            own.append("namespace-scope using namespace")
        if own:
            alone.append(path)
            report.append(relative + ": alone: " + "; ".join(own))
            continue
        leaves = reasons_left_in_force(directives)
        if leaves:
            report.append(relative + ": last in its batch: " + "; ".join(leaves))
        for batch in batches:
            # Neither file may name what the other declares for itself: a helper of one would
            # join the other's lookups.
            if (len(batch["files"]) + len(batch["last"]) < size
                    and not (leaves and batch["last"])
                    and not (batch["names"] & words) and not (names & batch["words"])):
                break
        else:
            batch = {"files": [], "last": [], "names": set(), "words": set()}
            batches.append(batch)
        batch["last" if leaves else "files"].append(path)
        batch["names"] |= names
        batch["words"] |= words
    outputs = []
    for index, batch in enumerate(batches):
        members = batch["files"] + batch["last"]
        if len(members) == 1:
            alone.append(members[0])
            continue
        lines = [
            "// Written by the build: these files compile as one.\n",
            # GCC warns of a type whose members use an unnamed namespace's types in any file
            # but the one compiled; here each file is one that would be compiled.
            "#if defined(__GNUC__) && !defined(__clang__)\n",
            '#pragma GCC diagnostic ignored "-Wsubobject-linkage"\n',
            "#endif\n",
        ]
        lines += ['#include "%s"\n' % os.path.relpath(p, root) for p in members]
        path = os.path.join(outdir, "batch_%02d.cpp" % index)
        write_if_changed(path, "".join(lines))
        outputs.append(path)
    write_if_changed(os.path.join(outdir, "files.txt"), "".join(l + "\n" for l in report))
    for path in outputs + alone:
        print(path)


if __name__ == "__main__":
    main()
