// The text reader's index: lookups by section kind and key, read from a memory block in
// place and from a stream of another kind, which must agree.
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/text_persist.h"

#include "tests/support/piece_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a save whose oddities each exercise one lookup rule: a key before any section, section
// names differing only in case, a header without its bracket, an instance section that appears
// twice, and a last line with no line end.
std::string SampleSave() {
    std::string text = "; before any section\r\nstray = 1\r\n"
                       "[Header]\r\nName = first\r\n"
                       "[header]\r\nname = second\r\n"
                       "[Broken\r\n"
                       "[Class:Thing]\r\n@ Version = 7\r\n"
                       "[Instance:Thing:0]\r\n";
    for (int i = 0; i < 40; ++i)
        text += "k" + std::to_string(i) + " = v" + std::to_string(i) + "\r\n";
    // Within one section the first of two equal keys wins, so k5 stays v5, although for the two
    // header sections the later name wins. A line without an equals sign makes no key, and blanks
    // around key and value are trimmed.
    text += "K5 = duplicate\r\nnovalue\r\n  spaced   =   padded value \t\r\n";
    text += "long = " + std::string(100000, 'x') + "\r\n";
    // Instance 0 is reopened after the member section. Both parts must answer as one, since
    // ReadAll asks for k0 and second inside a single BeginInstance(0).
    text += "[Member:Thing:0:g]\r\ninner = 4\r\n"
            "[Instance:Thing:0]\r\nsecond = 2\r\n"
            "[String:Thing:0:ml]\r\n=\"a\"\r\n; not a line of the string\r\n=\"b\"\r\n"
            "[Binary:Thing:0:blob]\r\n=AAECAw==\r\n"
            "[Instance:Thing:5]\r\nfar = yes\r\n"
            "[Instance:Thing:1]\r\nnear = here\r\nlast = no line end";
    return text;
}

// Every read of the sample, as text, in order.
std::vector<std::string> ReadAll(GTextPersistReader& r) {
    std::vector<std::string> out;
    auto get = [&](const char* name, bool multiLine = false) {
        // PersistString leaves the value alone when the key is not found, so this preset shows up
        // in the result as a miss.
        std::string value = "<missing>";
        r.PersistString(name, value, multiLine);
        out.push_back(std::string(name) + "=" + value);
    };
    // Names are asked for in a different case than the file has, here and below, because lookups
    // ignore case.
    r.BeginSection("HEADER");
    get("NAME");
    get("stray");
    r.EndSection();
    r.BeginClass("thing");
    get("@ version");
    r.BeginInstance(0);
    for (const char* key : {"k0", "K39", "k5", "novalue", "SPACED", "second", "k1", "absent"})
        get(key);
    r.BeginGroup("G");
    get("inner");
    // Closing the group makes the instance current again, which the lookups of ml, blob and long
    // rely on.
    r.EndGroup();
    get("ml", true);
    // The file holds only 4 bytes for a request of 6. The call still succeeds, and the filler 9s
    // show that the last two bytes are not touched.
    unsigned char blob[6] = {9, 9, 9, 9, 9, 9};
    out.push_back(r.PersistBytes("blob", blob, 6) ? "blob" : "no blob");
    for (unsigned char b : blob)
        out.back() += " " + std::to_string(b);
    std::string longValue;
    r.PersistString("long", longValue);
    // Size and count of x are both recorded: equal numbers prove that the long value is neither
    // cut short nor mixed with other bytes.
    out.push_back("long " + std::to_string(longValue.size()) + " " +
                  std::to_string(std::count(longValue.begin(), longValue.end(), 'x')));
    r.EndInstance();
    r.BeginInstance(5);
    get("far");
    r.EndInstance();
    r.BeginInstance(1);
    get("near");
    get("last");
    r.EndInstance();
    r.EndClass();
    // Problems go in last, so both streams must also report the same line number; the unclosed
    // header is the 7th line of the sample.
    for (const std::string& problem : r.GetProblems())
        out.push_back(problem);
    return out;
}

TEST(TextPersistReader, LookupsAgreeWhateverTheStream) {
    const std::string text = SampleSave();
    GMemoryInputStream memory(text.data(), static_cast<int32_t>(text.size()));
    GTextPersistReader fromMemory(nullptr, memory);
    const std::vector<std::string> expected = {
        "NAME=second",
        "stray=<missing>",
        "@ version=7",
        "k0=v0",
        "K39=v39",
        "k5=v5",
        "novalue=<missing>",
        "SPACED=padded value",
        "second=2",
        "k1=v1",
        "absent=<missing>",
        "inner=4",
        "ml=a\r\nb",
        "blob 0 1 2 3 9 9",
        "long 100000 100000",
        "far=yes",
        "near=here",
        "last=no line end",
        "<save>(7): Error in INI section header: \"[Broken\"",
    };
    EXPECT_EQ(ReadAll(fromMemory), expected);

    PieceStream pieces(text);
    GTextPersistReader fromPieces(nullptr, pieces);
    EXPECT_EQ(ReadAll(fromPieces), expected);
}

TEST(TextPersistReader, StopsAtTheNamedSection) {
    const std::string text = SampleSave();
    const std::size_t after = text.find("[Class:Thing]\r\n") + std::strlen("[Class:Thing]\r\n");
    GMemoryInputStream memory(text.data(), static_cast<int32_t>(text.size()));
    PieceStream pieces(text);
    for (GInputStream* stream :
         {static_cast<GInputStream*>(&memory), static_cast<GInputStream*>(&pieces)}) {
        // The third argument ends the indexing at that section's header, so sections before it can
        // be looked up.
        GTextPersistReader r(nullptr, *stream, "Class:Thing");
        // Nothing past the header line is read.
        EXPECT_EQ(stream->Tell(), static_cast<int32_t>(after));
        std::string value;
        r.BeginSection("Header");
        EXPECT_TRUE(r.PersistString("name", value));
        EXPECT_EQ(value, "second");
        r.EndSection();
        r.BeginClass("Thing");
        // The key stands right after the header where reading stopped, so it is missing even
        // though its section was reached.
        EXPECT_FALSE(r.PersistString("@ Version", value));
        r.EndClass();
    }
}

} // namespace
