// The persistence streams on their own: encodings, the text form's shapes and escapes, the
// typed helpers and containers, in both forms.
#include "engine/core/float_rect.h"
#include "engine/core/matrix.h"
#include "engine/core/rect.h"
#include "engine/core/system_time.h"
#include "engine/core/vector3.h"
#include "engine/storage/attribute_parser.h"
#include "engine/storage/binary_persist.h"
#include "engine/storage/container_persist.h"
#include "engine/storage/input_stream.h"
#include "engine/storage/memory_input_stream.h"
#include "engine/storage/string_output_stream.h"
#include "engine/storage/text_persist.h"
#include "engine/storage/value_persist.h"

#include "tests/support/persist_roundtrip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

namespace {

// Records what a persist stream reports, in order of arrival, so a test can compare the reports
// after the stream has finished. Nothing is filtered here, so a count of entries is a count of
// callbacks.
class Messages : public GPersistProgress {
public:
    void OnProgress(float f) override { progress.push_back(f); }
    // Builds a std::string from `text`, so the record does not depend on how long the caller's
    // buffer lives.
    void OnMessage(const char* text) override { messages.emplace_back(text); }
    std::vector<float> progress;
    std::vector<std::string> messages;
};

// Runs `body` inside class and instance scopes against a writer, then against a reader of
// what was written.
std::string Write(bool text, const std::function<void(GPersistState&)>& body) {
    // The class name "Thing" is what gives the text form its `[Instance:Thing:0]` headers. The
    // binary form gets no bytes from these scopes, which is why the binary tests can compare the
    // whole result or hand in bare values.
    return PersistWrite(text, "Thing", body);
}

// The class name has to match the one `Write` uses, because text sections are found by their
// header. `data` may also be written by hand, as the corruption and lookup tests do.
void Read(const std::string& data, bool text, const std::function<void(GPersistState&)>& body,
          GPersistProgress* progress = nullptr) {
    PersistRead(data, text, "Thing", body, progress);
}

// One field for each kind of value, with a single `Persist` serving both directions. A new helper
// needs a field here, a call in `Persist`, a value in `Sample` and a check in `ExpectSame`; leave
// out the last and a bad round trip goes unnoticed.
struct AllValues {
    bool b = false;
    uint32_t u = 0;
    int i = 0;
    int16_t sh = 0;
    float f = 0;
    uint32_t hex = 0;
    uint32_t fourcc = 0;
    GPoint pt;
    GSize sz;
    GRect rc;
    GFloatPoint fp;
    GFloatRect fr;
    GVector3 v;
    std::string str;
    std::string multi;
    char name32[32] = {};
    unsigned char blob[100] = {};
    GMatrix matrix;
    GSystemTime time;
    int groupA = 0;
    std::string groupB;
    // Starts non-null, so a load that leaves the field alone cannot be mistaken for one that read
    // a null pointer.
    void* pointer = reinterpret_cast<void*>(1);
    std::deque<int> deque;
    std::map<std::string, int> map;
    std::vector<std::pair<std::string, int>> pairs;
    int noun = 0;
    int layer = 0;
    int approach = 0;
    int nounType = 0;

    // Saves or loads depending on the stream behind `s`. The binary form stores no names, so the
    // order of these calls is the layout and must be the same on both sides. Each later call
    // stands to the left of `&& ok`: written the other way round, one failure would skip the
    // remaining calls, and in binary whatever followed would be read from the wrong place.
    bool Persist(GPersistState& s) {
        bool ok = PersistBool(s, "b", b, false);
        ok = PersistUInt(s, "u", u, 0) && ok;
        ok = PersistInt(s, "i", i, 0) && ok;
        ok = PersistShort(s, "sh", sh, 0) && ok;
        ok = PersistFloat(s, "f", f, 0) && ok;
        ok = PersistHexInt(s, "hex", hex, 0) && ok;
        ok = PersistFourCC(s, "fourcc", fourcc, 0) && ok;
        ok = PersistPoint(s, "pt", pt, GPoint()) && ok;
        ok = PersistSize(s, "sz", sz, GSize()) && ok;
        ok = PersistRect(s, "rc", rc, GRect()) && ok;
        ok = PersistFloatPoint(s, "fp", fp, GFloatPoint()) && ok;
        ok = PersistFloatRect(s, "fr", fr, GFloatRect()) && ok;
        ok = PersistVector(s, "v", v, GVector3()) && ok;
        ok = PersistString(s, "str", str, "") && ok;
        // The final `true` selects the multi-line form, which in text becomes a `[String:...]`
        // section with one `=` line per line of the value.
        ok = PersistString(s, "multi", multi, "", true) && ok;
        ok = PersistName32(s, "name32", name32, "") && ok;
        ok = s.PersistBytes("blob", blob, sizeof blob) && ok;
        ok = PersistMatrix(s, "matrix", matrix) && ok;
        ok = PersistSystemTime(s, "time", time) && ok;
        {
            // The braces matter: the group ends when `group` is destroyed, so "pointer" below
            // belongs to the instance again. Inside it, the name "b" does not clash with the bool
            // "b" above, since the group has a section of its own.
            GPersistScope group(s, "group", GPersistScope::kGroup);
            ok = PersistInt(s, "a", groupA, 0) && ok;
            ok = PersistString(s, "b", groupB, "") && ok;
        }
        ok = s.PersistPointer("pointer", pointer, nullptr) && ok;
        ok = PersistSequence(s, "deque", deque) && ok;
        ok = PersistMap(s, "map", map) && ok;
        ok = PersistPairSequence(s, "pairs", pairs) && ok;
        ok = s.PersistNounAsText("noun", noun, 0) && ok;
        ok = s.PersistLayerTypeAsText("layer", layer, 0) && ok;
        ok = s.PersistApproachTypeAsText("approach", approach, 0) && ok;
        ok = s.PersistNounTypeAsText("nounType", nounType, 0) && ok;
        return ok;
    }
};

// Values picked to strain the encodings: numbers at or near the limits of their types, and texts
// holding the characters that the text form itself uses. `TextFormHasTheSectionAndLineShapes`
// spells many of them out, so a change here usually needs one there.
AllValues Sample() {
    AllValues a;
    a.b = true;
    // Above the largest signed 32-bit value, 2147483647, so a trip through a signed int would show
    // up as a negative number in the text.
    a.u = 4000000000u;
    a.i = -123456;
    a.sh = -32768;
    a.hex = 0xDEADBEEF;
    // Written from the high byte down: 0x21, 0x35, 0x51, 0x54 are `!`, `5`, `Q`, `T`, giving
    // `'!5QT'` in the text form.
    a.fourcc = 0x21355154;
    a.pt = GPoint(-3, 4);
    a.sz = GSize(640, 480);
    a.rc = GRect(1, 2, 3, 4);
    a.fp = GFloatPoint(0.5f, -1.25f);
    a.fr = GFloatRect(1.5f, 2.5f, 3.5f, 4.5f);
    a.v = GVector3(1.0f, -2.0f, 0.125f);
    a.str = "a;b \"q\" // not a comment /* nor this */ \\ tab\there";
    // Ends in a line break, so splitting it gives three lines, the last one empty. That empty line
    // has to be written, or the final CRLF would be lost on reading.
    a.multi = "first line\r\nsecond; line\r\n";
    // 30 characters and the NUL take 31 of the 32 bytes, so the copy fits.
    std::strcpy(a.name32, "thirty-one characters at most!");
    // 37 is odd, so the 100 values are all different modulo 256 and a lost, repeated or swapped
    // byte shows up. The cast does the wrapping: k = 7 gives 270, stored as 14.
    for (int k = 0; k < 100; ++k)
        a.blob[k] = static_cast<unsigned char>(k * 37 + 11);
    a.matrix.m[3][0] = 10.0f;
    a.matrix.m[1][2] = 1.2345678e-7f; // more than "%f" holds
    a.f = 1.2345678f;
    a.time = GSystemTime{2026, 12, 6, 12, 4, 36, 59, 999};
    a.groupA = 77;
    a.groupB = "";
    a.pointer = nullptr;
    a.deque = {5, -6, 7};
    a.map = {{"one", 1}, {"two;x", 2}};
    // The spaces around "padded" force quotes in the text form; without them they could not be
    // told from the spacing of the line.
    a.pairs = {{"left", 1}, {" padded ", 2}};
    a.noun = 3;
    a.layer = 12;
    a.approach = 7;
    a.nounType = 3;
    return a;
}

// Compares field by field with EXPECT checks, so one run names every field that differs. Floats
// are compared exactly, not within a tolerance, which means the text form too must write enough
// digits to restore the same bits.
void ExpectSame(const AllValues& a, const AllValues& b) {
    EXPECT_EQ(a.b, b.b);
    EXPECT_EQ(a.u, b.u);
    EXPECT_EQ(a.i, b.i);
    EXPECT_EQ(a.sh, b.sh);
    EXPECT_EQ(a.f, b.f);
    EXPECT_EQ(a.hex, b.hex);
    EXPECT_EQ(a.fourcc, b.fourcc);
    EXPECT_EQ(a.pt, b.pt);
    EXPECT_EQ(a.sz, b.sz);
    EXPECT_EQ(a.rc, b.rc);
    EXPECT_EQ(a.fp, b.fp);
    EXPECT_EQ(a.fr, b.fr);
    EXPECT_EQ(a.v, b.v);
    EXPECT_EQ(a.str, b.str);
    EXPECT_EQ(a.multi, b.multi);
    // Compares up to the NUL only; what the rest of the 32 bytes holds after a load is not
    // checked.
    EXPECT_STREQ(a.name32, b.name32);
    EXPECT_EQ(0, std::memcmp(a.blob, b.blob, sizeof a.blob));
    EXPECT_EQ(a.matrix, b.matrix);
    EXPECT_EQ(0, std::memcmp(&a.time, &b.time, sizeof a.time));
    EXPECT_EQ(a.groupA, b.groupA);
    EXPECT_EQ(a.groupB, b.groupB);
    EXPECT_EQ(a.pointer, b.pointer);
    EXPECT_EQ(a.deque, b.deque);
    EXPECT_EQ(a.map, b.map);
    EXPECT_EQ(a.pairs, b.pairs);
    EXPECT_EQ(a.noun, b.noun);
    EXPECT_EQ(a.layer, b.layer);
    EXPECT_EQ(a.approach, b.approach);
    EXPECT_EQ(a.nounType, b.nounType);
}

// `saved` cannot be const, because the same `Persist` serves loading and takes its fields by
// reference. The checks inside the lambdas cover the returned flags, while `ExpectSame` covers the
// values, so a helper that loads correctly but reports failure is caught as well.
TEST(PersistStreams, EveryHelperRoundTripsInBothForms) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        AllValues saved = Sample();
        const std::string data =
            Write(text, [&](GPersistState& s) { EXPECT_TRUE(saved.Persist(s)); });
        AllValues loaded;
        loaded.pointer = &loaded; // must become null
        Read(data, text, [&](GPersistState& s) { EXPECT_TRUE(loaded.Persist(s)); });
        ExpectSame(saved, loaded);
    }
}

// Pins the exact text, so that a writer and reader that changed together, and still round-trip,
// are noticed. The pieces also show that a nested section interrupts the instance: the
// `[Instance:Thing:0]` header is written again before the next plain value.
TEST(PersistStreams, TextFormHasTheSectionAndLineShapes) {
    AllValues saved = Sample();
    const std::string text = Write(true, [&](GPersistState& s) { saved.Persist(s); });
    // The pieces leave out what lies between them, so a fault in a value not listed here, such as
    // "fr", is left to the round trip test.
    const char* expected[] = {
        "\r\n[Instance:Thing:0]\r\nb = true\r\nu = 4000000000\r\ni = -123456\r\n",
        "hex = 0xDEADBEEF\r\nfourcc = '!5QT'\r\npt = -3,4\r\nsz = 640,480\r\nrc = 1,2,3,4\r\n",
        "fp = 0.500000,-1.250000\r\n",
        "v = 1.000000,-2.000000,0.125000\r\n",
        "str = \"a;b \"q\" // not a comment /* nor this */ \\\\ tab\\there\"\r\n",
        "\r\n[String:Thing:0:multi]\r\n=\"first line\"\r\n=\"second; line\"\r\n=\"\"\r\n"
        "\r\n[Instance:Thing:0]\r\nname32 = thirty-one characters at most!\r\n",
        "\r\n[Binary:Thing:0:blob]\r\n=",
        "matrix = v00=1.000000;v01=0.000000;",
        "time = wYear=2026;wMonth=12;wDayOfWeek=6;wDay=12;wHour=4;wMinute=36;wSecond=59;"
        "wMilliseconds=999\r\n",
        "\r\n[Member:Thing:0:group]\r\na = 77\r\nb = \"\"\r\n\r\n[Instance:Thing:0]\r\npointer = "
        "\"\"\r\n",
        "\r\n[Member:Thing:0:deque]\r\n-count = 3\r\n0 = 5\r\n1 = -6\r\n2 = 7\r\n",
        "\r\n[Member:Thing:0:map]\r\n-count = 2\r\n0-key = one\r\n0-value = 1\r\n1-key = two;x\r\n",
        "\r\n[Member:Thing:0:pairs]\r\n-count = 2\r\n0 = first=left;second=1\r\n"
        "1 = first=\" padded \";second=2\r\n",
        "\r\n[Instance:Thing:0]\r\nnoun = DOOR\r\nlayer = Scene\r\napproach = "
        "TurnToModel\r\nnounType = Actor\r\n",
    };
    // Each search starts from the beginning of the text, so order is checked within a piece but
    // not between pieces.
    for (const char* piece : expected)
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n---\n" << text;

    // 100 bytes: two full lines of 64 characters and one of 8 ending in padding.
    const std::size_t at = text.find("[Binary:Thing:0:blob]\r\n");
    ASSERT_NE(at, std::string::npos);
    // Skips the header's own CRLF, so `line` stands on the `=` that opens the first line of data.
    std::size_t line = text.find("\r\n", at) + 2;
    // 100 bytes make 33 groups of three and one byte over, so 34 groups of four characters: 136 =
    // 64 + 64 + 8.
    for (std::size_t width : {64u, 64u, 8u}) {
        const std::size_t end = text.find("\r\n", line);
        EXPECT_EQ(text[line], '=');
        // The 1 taken off is the leading `=`, which is not part of the encoded data.
        EXPECT_EQ(end - line - 1, width);
        line = end + 2;
    }
    // After the loop `line` is just past the last CRLF, so the four characters before it are the
    // padding and the line end. One leftover byte always gives two padding characters in Base64.
    EXPECT_EQ(text.substr(line - 4, 4), "==\r\n");
}

// Pins the binary layout byte for byte: a string is a 4-byte length, low byte first, then its
// characters and a NUL that the length does not count; a null pointer is eight zero bytes.
TEST(PersistStreams, BinaryEncodings) {
    std::string empty, abc = "abc";
    void* null = nullptr;
    const std::string data = Write(false, [&](GPersistState& s) {
        s.PersistString("e", empty);
        s.PersistString("s", abc);
        s.PersistPointer("p", null, nullptr);
    });
    // The length 21 has to be given, since the literal contains NULs: 5 bytes for the empty
    // string, 4 + 3 + 1 for "abc", 8 for the pointer.
    EXPECT_EQ(data, std::string("\0\0\0\0\0\3\0\0\0abc\0\0\0\0\0\0\0\0\0", 21));

    // 40 characters into a 32-byte buffer: 31 kept, 45 bytes consumed.
    std::string forty(40, 'x');
    const std::string two = Write(false, [&](GPersistState& s) {
        s.PersistString("a", forty);
        // Written right behind the string, so reading 99 back proves that the reader consumed all
        // 4 + 40 + 1 bytes and not just the 31 characters it kept.
        int after = 99;
        PersistInt(s, "b", after, 0);
    });
    Read(two, false, [&](GPersistState& s) {
        char buffer[32];
        // The buffer's size includes the NUL, which is why 32 bytes keep 31 characters. The cut is
        // not an error.
        s.PersistStringBuffer("a", buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), std::string(31, 'x'));
        int after = 0;
        PersistInt(s, "b", after, 0);
        EXPECT_EQ(after, 99);
    });
}

// The binary writer appends to a string stream directly while the stream is at its end; a
// seek back must send values through the stream again (overwriting in place, growing the data
// past its end), and the stream's position must follow both kinds of write.
TEST(PersistStreams, BinaryWriterOverwritesAfterASeekBackAndAppendsAgainAtTheEnd) {
    GStringOutputStream out;
    GBinaryPersistWriter w(nullptr, out);
    const auto put = [&](int v) { ASSERT_TRUE(PersistInt(w, "v", v, 0)); };
    // Builds the expected bytes from the ints as they lie in memory, so the comparison relies on
    // the writer storing them in the machine's byte order.
    const auto bytes = [](std::initializer_list<int> values) {
        std::string b;
        for (int v : values)
            b.append(reinterpret_cast<const char*>(&v), 4);
        return b;
    };
    put(1);
    put(2);
    EXPECT_EQ(out.Tell(), 8);
    // The second argument picks the origin: 0 is the start, 1 the current position and 2 the end.
    // The result is the new position.
    ASSERT_EQ(out.Seek(0, 0), 0);
    put(7); // in place
    EXPECT_EQ(out.Tell(), 4);
    EXPECT_EQ(out.GetData(), bytes({7, 2}));
    // Two bytes on from position 4, in the middle of the second value, so the next write straddles
    // the end of the 8 bytes.
    ASSERT_EQ(out.Seek(2, 1), 6);
    put(0x0A0B0C0D); // half over the second value, half past the end
    EXPECT_EQ(out.Tell(), 10);
    put(5); // at the end again: appended
    EXPECT_EQ(out.Tell(), 14);
    std::string expected = bytes({7, 2});
    // Keeps the 7 and the first two bytes of the 2. The two whole values that follow bring the
    // total to 6 + 4 + 4 = 14 bytes.
    expected.resize(6);
    expected += bytes({0x0A0B0C0D, 5});
    EXPECT_EQ(out.GetData(), expected);
    // Seeking to the end must put the stream back in its appending state, so the next value makes
    // it 18 bytes without touching what is there.
    ASSERT_EQ(out.Seek(0, 2), 14);
    put(6);
    EXPECT_EQ(out.Tell(), 18);
    // Taking the data must also reset the position. If it stayed at 18, the next write would not
    // land at the start of the emptied stream.
    EXPECT_EQ(out.TakeData().size(), 18u);
    put(8); // a taken stream starts again from nothing
    EXPECT_EQ(out.Tell(), 4);
    EXPECT_EQ(out.GetData(), bytes({8}));
}

// Damaged input has to end in the exception `kReadError`, not in a partial value. The one-byte
// bool is the exception to that: any nonzero byte is accepted.
TEST(PersistStreams, BinaryReaderRejectsCorruptData) {
    // A bool byte other than 0 or 1 reads as true.
    Read(std::string("\x02", 1), false, [](GPersistState& s) {
        bool b = false;
        EXPECT_TRUE(PersistBool(s, "b", b, false));
        EXPECT_TRUE(b);
    });
    struct Case {
        const char* what;
        // The explicit sizes are needed because the data contains NULs. The lengths read as
        // 0x80000001, then 65535 with three bytes left, then 3 with the characters present but no
        // NUL, and last only two of the length's four bytes.
        std::string data;
    } cases[] = {
        {"top bit of a length", std::string("\x01\x00\x00\x80xyz", 7)},
        {"length past the end", std::string("\xff\xff\x00\x00xyz", 7)},
        {"no terminating NUL", std::string("\x03\x00\x00\x00xyz", 7)},
        {"short length", std::string("\x03\x00", 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stays -1 when nothing is thrown, so a reader that accepts the damage fails the
        // comparison below.
        int code = -1;
        try {
            Read(c.data, false, [](GPersistState& s) {
                std::string v;
                s.PersistString("v", v);
            });
        } catch (GPersistState::X x) {
            code = x;
        }
        EXPECT_EQ(code, GPersistState::kReadError);
    }
    // A count that cannot fit in what remains.
    int code = -1;
    try {
        // The count is 0x10000000, about 268 million, with two bytes left to read. Only the
        // stream's own exception is caught here, so a failed allocation from resizing to that
        // count would escape and fail the test.
        Read(std::string("\x00\x00\x00\x10\x01\x02", 6), false, [](GPersistState& s) {
            std::vector<int> v;
            PersistSequence(s, "v", v);
        });
    } catch (GPersistState::X x) {
        code = x;
    }
    EXPECT_EQ(code, GPersistState::kReadError);
}

// A binary reader over a block in memory takes each scalar straight from the block: a value cut
// short by the end is refused whole, leaving the position before it, and a copy of a memory
// stream reads for itself, never moving the stream it was made from.
TEST(PersistStreams, BinaryReaderTakesScalarsFromMemoryWholeOrNotAtAll) {
    // One complete int, 1, and then two bytes: too few for any of the reads listed below.
    const std::string data("\x01\x00\x00\x00\x02\x00", 6);
    struct Case {
        const char* what;
        std::function<void(GPersistState&)> read;
    } cases[] = {
        {"int",
         [](GPersistState& s) {
             int v = 0;
             PersistInt(s, "v", v, 0);
         }},
        {"uint",
         [](GPersistState& s) {
             uint32_t v = 0;
             PersistUInt(s, "v", v, 0);
         }},
        {"float",
         [](GPersistState& s) {
             float v = 0;
             PersistFloat(s, "v", v, 0);
         }},
        {"point",
         [](GPersistState& s) {
             GPoint v;
             PersistPoint(s, "v", v, GPoint());
         }},
        {"raw int",
         [](GPersistState& s) {
             int v = 0;
             s.PersistRawInt("v", v, 0);
         }},
        {"bytes",
         [](GPersistState& s) {
             char v[4] = {};
             s.PersistBytes("v", v, 4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh stream for each case, because a failed read is expected to leave its position at
        // 4 and the next case must begin at 0.
        GMemoryInputStream in(data.data(), static_cast<int32_t>(data.size()));
        GBinaryPersistReader reader(nullptr, in);
        int first = 0;
        ASSERT_TRUE(PersistInt(reader, "first", first, 0));
        EXPECT_EQ(first, 1);
        int code = -1;
        try {
            c.read(reader);
        } catch (GPersistState::X x) {
            code = x;
        }
        EXPECT_EQ(code, GPersistState::kReadError);
        // 4 and not 6: the two leftover bytes must not be consumed by the refused read.
        EXPECT_EQ(in.Tell(), 4);
    }

    GMemoryInputStream in(data.data(), static_cast<int32_t>(data.size()));
    GMemoryInputStream copied(in);
    // Starts out empty, so everything it reads below can only have come from the assignment.
    GMemoryInputStream assigned(nullptr, 0);
    assigned = in;
    // Reads through the copies one after the other while `in` stays at 0. Had either shared its
    // position with `in`, that last check would fail; had they shared one with each other, the
    // second read would not find the 1.
    for (GMemoryInputStream* copy : {&copied, &assigned}) {
        GBinaryPersistReader reader(nullptr, *copy);
        int first = 0;
        EXPECT_TRUE(PersistInt(reader, "first", first, 0) && first == 1);
        EXPECT_EQ(copy->Tell(), 4);
        EXPECT_EQ(in.Tell(), 0);
    }
}

// A stream over bytes that is not a block in memory: every value comes through its virtual
// reads, as from a stream that decompresses.
class CallStream : public GInputStream {
public:
    explicit CallStream(std::string_view data) : mData(data) {}
    int32_t Read(void* buffer, int32_t size, int32_t count) override {
        // Multiplied in 64 bits, since the product of two int32_t values may not fit in 32; a huge
        // request then fails the bounds check and does not wrap round to a small one.
        const int64_t bytes = int64_t{size} * count;
        if (size < 0 || count < 0 || mAt + bytes > static_cast<int64_t>(mData.size()))
            return -1;
        std::memcpy(buffer, mData.data() + mAt, static_cast<std::size_t>(bytes));
        mAt += bytes;
        // The result counts elements, not bytes, in the manner of fread.
        return count;
    }
    int32_t ReadLine(char*, int32_t) override { return 0; }
    // Refuses to move, so a reader cannot get by on seeking back or skipping ahead and has to take
    // the data in order through Read.
    int32_t Seek(int32_t, int32_t) override { return -1; }
    int32_t GetSize() override { return static_cast<int32_t>(mData.size()); }
    int32_t Tell() override { return static_cast<int32_t>(mAt); }

private:
    std::string_view mData;
    int64_t mAt = 0;
};

// A binary reader takes strings straight from a block in memory; through any other stream it
// reads them piece by piece. Both give the same texts, end at the same place after each (past
// its NUL) and refuse the same damage with the same error.
TEST(PersistStreams, BinaryStringsReadAlikeFromMemoryAndThroughAStream) {
    // Split into pieces because a hex escape takes in as many hex digits as follow: `\x00abc`
    // would be one escape and not a zero byte followed by three letters.
    const std::string good("\x03\x00\x00\x00"
                           "abc\x00"
                           "\x00\x00\x00\x00\x00"
                           "\x02\x00\x00\x00z\x00\x00",
                           20);
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"three strings, then the end", good},
        {"the last string's NUL cut off", good.substr(0, 19)},
        {"a length past the end", good + std::string("\x05\x00\x00\x00"
                                                     "ab",
                                                     6)},
        {"a length cut short", std::string("\x03\x00", 2)},
    };
    struct Outcome {
        std::vector<std::string> texts;
        std::vector<int32_t> ends;
        int code = -1;
    };
    // Reads until the stream throws, noting each text and the position after it. Whatever came
    // before the damage is kept, so the two kinds of stream are compared on the good strings as
    // well as on the error.
    auto readAll = [](GInputStream& in) {
        Outcome out;
        GBinaryPersistReader reader(nullptr, in);
        try {
            for (int i = 0; i < 4; ++i) {
                // Not empty beforehand, so the empty string in the data counts as read only if it
                // replaces this.
                std::string text = "old";
                reader.PersistString("v", text);
                out.texts.push_back(text);
                out.ends.push_back(in.Tell());
            }
        } catch (GPersistState::X x) {
            out.code = x;
        }
        return out;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GMemoryInputStream memory(c.data.data(), static_cast<int32_t>(c.data.size()));
        CallStream calls(c.data);
        const Outcome fromMemory = readAll(memory);
        const Outcome fromCalls = readAll(calls);
        EXPECT_EQ(fromMemory.texts, fromCalls.texts);
        EXPECT_EQ(fromMemory.ends, fromCalls.ends);
        EXPECT_EQ(fromMemory.code, fromCalls.code);
        // Agreement alone is not enough: both could have stopped without an error, leaving -1 on
        // each side.
        EXPECT_EQ(fromMemory.code, GPersistState::kReadError);
    }
    GMemoryInputStream memory(good.data(), static_cast<int32_t>(good.size()));
    const Outcome whole = readAll(memory);
    // The last text contains a NUL of its own. The stored length 2 decides where it ends, not the
    // first NUL, so the strings end at 8, 13 and 20.
    EXPECT_EQ(whole.texts, (std::vector<std::string>{"abc", "", std::string("z\0", 2)}));
    EXPECT_EQ(whole.ends, (std::vector<int32_t>{8, 13, 20}));
}

// Runs each value both as a line of its own and inside a member, where several values share one
// line separated by `;`. There an unquoted `;` or `=` in the text could end the value early or
// look like another name.
TEST(PersistStreams, TextValuesRoundTripWhateverTheirContent) {
    const std::string values[] = {
        "a;b",
        " ",
        "",
        "\"starts with a quote",
        "ends with backslash\\",
        "x=y",
        "tab\tcr\rlf\n",
        "// comment?",
        "*/ /* */",
        "///three slashes",
        "a///b/*/c**/",
        std::string(1200, 'z') + ";" + std::string(300, '"'),
    };
    for (const std::string& value : values) {
        for (bool member : {false, true}) {
            SCOPED_TRACE(value.substr(0, 40) + (member ? " (member)" : ""));
            std::string saved = value;
            const std::string data = Write(true, [&](GPersistState& s) {
                if (member)
                    s.BeginMember("m");
                s.PersistString("v", saved);
                // Follows the string, so a value whose quoting or escapes spill over damages this
                // one and is noticed even if the string itself came back whole.
                int after = 5;
                PersistInt(s, "after", after, 0);
                if (member)
                    s.EndMember();
            });
            // Differs from all the values, the empty one included, so a load that does nothing
            // cannot pass.
            std::string loaded = "unset";
            int after = 0;
            Read(data, true, [&](GPersistState& s) {
                if (member)
                    s.BeginMember("m");
                EXPECT_TRUE(s.PersistString("v", loaded));
                PersistInt(s, "after", after, 0);
                if (member)
                    s.EndMember();
            });
            EXPECT_EQ(loaded, value);
            EXPECT_EQ(after, 5);
        }
    }
}

TEST(PersistStreams, TextReaderLookups) {
    const std::string text = "\r\n[Instance:Thing:0]\r\nfirst = 1\r\nnovalue\r\n"
                             "line = x=1;y=\"2;3\";z\r\n"
                             "\r\n[Member:Thing:0:g]\r\ninner = 4\r\n"
                             "\r\n[Instance:Thing:0]\r\nsecond = 2\r\n"
                             "\r\n[String:Thing:0:ml]\r\n=\"a\"\r\n=\"b\"\r\n=\"\"\r\n";
    // The text is written by hand, because it holds shapes such as a line without `=` that show
    // how the reader copes with more than its own writer's output.
    Read(text, true, [](GPersistState& s) {
        int a = 0, b = 0, c = 9;
        // Values from either section of the instance, in any order.
        EXPECT_TRUE(PersistInt(s, "second", b, 0));
        EXPECT_TRUE(PersistInt(s, "first", a, 0));
        // Checks both numbers at once: 1 * 10 + 2 = 12, which swapped values would turn into 21.
        EXPECT_EQ(a * 10 + b, 12);
        // A line without "=" is a missing value.
        std::string none = "kept";
        // The two kinds differ when a value is missing: this string call takes no default and
        // leaves its argument alone, while PersistInt below replaces the 9 with its default 3.
        EXPECT_FALSE(s.PersistString("novalue", none));
        EXPECT_EQ(none, "kept");
        EXPECT_FALSE(PersistInt(s, "novalue", c, 3));
        EXPECT_EQ(c, 3);
        // Opens the value of "line" itself as a list of `name=value` pairs. A `;` inside quotes
        // does not split it, so y is `2;3`, and the bare name z counts as present with an empty
        // value, unlike the bare "novalue" line.
        s.BeginMember("line");
        std::string x, y, z = "unset";
        EXPECT_TRUE(s.PersistString("x", x));
        EXPECT_TRUE(s.PersistString("y", y));
        EXPECT_TRUE(s.PersistString("z", z));
        s.EndMember();
        EXPECT_EQ(x, "1");
        EXPECT_EQ(y, "2;3");
        EXPECT_EQ(z, "");
        {
            GPersistScope g(s, "g", GPersistScope::kGroup);
            int inner = 0;
            EXPECT_TRUE(PersistInt(s, "inner", inner, 0));
            EXPECT_EQ(inner, 4);
        }
        std::string ml;
        // The lines are joined with CRLF between them, so the empty third line becomes the break
        // at the end: "a", "b", "" gives `a\r\nb\r\n`.
        EXPECT_TRUE(s.PersistString("ml", ml, true));
        EXPECT_EQ(ml, "a\r\nb\r\n");
    });
}

TEST(PersistStreams, ScalarTextParsing) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {{"Y", true, true},
                 {"0", true, false},
                 {"n", true, false},
                 {"17", true, true},
                 {"maybe", false, true}};
    for (const Case& c : cases) {
        const std::string data = std::string("\r\n[Instance:Thing:0]\r\nb = ") + c.text + "\r\n";
        Read(data, true, [&](GPersistState& s) {
            // Starts opposite to the default `true`, so the case "maybe" shows that a word it
            // cannot parse puts the default in place and returns false.
            bool b = false;
            EXPECT_EQ(PersistBool(s, "b", b, true), c.ok) << c.text;
            EXPECT_EQ(b, c.value) << c.text;
        });
    }
    Read("\r\n[Instance:Thing:0]\r\ns = 70000\r\nf = 'abc'\r\nn = NOSUCH\r\n"
         "v = Sideways\r\nw = BACKWARD\r\nd = none\r\n",
         true, [](GPersistState& s) {
             int16_t sh = 1;
             // 70000 does not fit in 16 bits. It must be refused in favour of the default, not cut
             // down to 4464.
             EXPECT_FALSE(PersistShort(s, "s", sh, 0));
             EXPECT_EQ(sh, 0);
             uint32_t code = 7;
             // Three characters are not a four-character code. Here the variable keeps its 7 and
             // does not take the default 0, unlike the short above and the noun below.
             EXPECT_FALSE(PersistFourCC(s, "f", code, 0));
             EXPECT_EQ(code, 7u);
             int noun = 5;
             EXPECT_FALSE(s.PersistNounAsText("n", noun, 2));
             EXPECT_EQ(noun, 2);
             // A value saved by its name: an unknown name gives the default and false; the
             // default's own name is a name it knows.
             const auto direction = [](int v) -> const char* {
                 return v == 0 ? "Forward" : v == 1 ? "Backward" : "none";
             };
             const struct {
                 const char* name;
                 bool ok;
                 int value;
             } names[] = {{"v", false, -1}, {"w", true, 1}, {"d", true, -1}};
             for (const auto& c : names) {
                 int value = 0;
                 EXPECT_EQ(PersistValueName(s, c.name, value, direction, 2, -1), c.ok) << c.name;
                 EXPECT_EQ(value, c.value) << c.name;
             }
         });
    // Only finite numbers reach the game's state.
    for (const char* text : {"nan", "inf", "-INFINITY", "1e39"}) {
        Read(std::string("\r\n[Instance:Thing:0]\r\nf = ") + text + "\r\n", true,
             [&](GPersistState& s) {
                 float f = 0.0f;
                 EXPECT_FALSE(PersistFloat(s, "f", f, 4.0f)) << text;
                 EXPECT_EQ(f, 4.0f) << text;
             });
    }
}

// The saved size wins over the size the container had before loading: five elements shrink to two,
// and an empty container grows to two.
TEST(PersistStreams, ContainersResizeAndDefault) {
    for (bool text : {false, true}) {
        std::deque<int> two = {1, 2};
        std::map<int, int> m = {{1, 10}};
        const std::string data = Write(text, [&](GPersistState& s) {
            PersistSequence(s, "d", two);
            PersistSequence(s, "asMember", two, GPersistScope::kMember);
        });
        std::deque<int> five = {9, 9, 9, 9, 9};
        std::deque<int> member;
        Read(data, text, [&](GPersistState& s) {
            EXPECT_TRUE(PersistSequence(s, "d", five));
            EXPECT_TRUE(PersistSequence(s, "asMember", member, GPersistScope::kMember));
        });
        EXPECT_EQ(five, two);
        EXPECT_EQ(member, two);
    }
    const std::string member = Write(true, [](GPersistState& s) {
        std::deque<int> d = {4, 5, 6};
        PersistSequence(s, "d", d, GPersistScope::kMember);
    });
    // In member form the whole sequence is one line, count first, where a group would give it a
    // section of its own.
    EXPECT_NE(member.find("d = -count=3;0=4;1=5;2=6\r\n"), std::string::npos) << member;

    Read("\r\n[Member:Thing:0:m]\r\n-count = 2\r\n0-key = 1\r\n0-value = 10\r\n1-key = 2\r\n", true,
         [](GPersistState& s) {
             // The entry 7 must go, since loading replaces the map's contents. The second entry
             // has a key but no value, so it stays with the default 0 and the call returns false:
             // a partial load is reported but not undone.
             std::map<int, int> m = {{7, 7}};
             EXPECT_FALSE(PersistMap(s, "m", m));
             EXPECT_EQ(m, (std::map<int, int>{{1, 10}, {2, 0}}));
         });
}

// With no loader to look objects up in, a non-null pointer cannot be turned into a reference.
// Writing goes on all the same: the problem is reported as a message, and a marker takes the
// pointer's place in the data.
TEST(PersistStreams, PointersWithoutLoaderAndUnregistered) {
    Messages messages;
    int local = 0;
    void* p = &local;
    for (bool text : {false, true}) {
        std::string data;
        {
            GStringOutputStream out;
            std::unique_ptr<GPersistState> w;
            if (text)
                w = std::make_unique<GTextPersistWriter>(nullptr, out);
            else
                w = std::make_unique<GBinaryPersistWriter>(nullptr, out);
            w->SetProgress(&messages);
            w->BeginSection("S");
            w->PersistPointer("p", p, nullptr);
            w->EndSection();
            // Ends the writer while `out` still exists and before the bytes are taken, so whatever
            // it writes up to its destruction is included.
            w.reset();
            data = out.TakeData();
        }
        ASSERT_FALSE(messages.messages.empty());
        // `rfind` with position 0 can match only at the start, so this tests for a prefix. The
        // rest of the message depends on the address and is left unchecked.
        EXPECT_EQ(messages.messages.back().rfind(
                      "(XferSave) Attempt to resolve unregistered object: ", 0),
                  0u);
        if (text)
            EXPECT_NE(data.find("p = <unregistered instance>"), std::string::npos);
        else
            EXPECT_EQ(data, std::string(8, '\xff'));
    }
    // The report names what the pointer's value shows of the memory it was read from.
    const struct {
        uintptr_t value;
        const char* message;
    } causes[] = {
        {~uintptr_t(0) / 0xFF * 0xDD, "Class is '', pointer exists in deleted memory!"},
        {0xDDDDDDDDu, "Class is '', pointer exists in deleted memory!"},
        {~uintptr_t(0) / 0xFF * 0xCD, "Class is '', pointer is uninitialized!"},
        {0xCDCDCDCDu, "Class is '', pointer is uninitialized!"},
        {0xDDDDDDDCu, "Class is ''"},
    };
    for (const auto& c : causes) {
        GStringOutputStream out;
        GBinaryPersistWriter w(nullptr, out);
        Messages m;
        w.SetProgress(&m);
        // A made-up address that is never valid to read through, so the message has to come from
        // the pointer's value alone.
        void* bad = reinterpret_cast<void*>(c.value);
        w.PersistPointer("p", bad, nullptr);
        ASSERT_EQ(m.messages.size(), 1u);
        EXPECT_EQ(m.messages[0],
                  std::string("(XferSave) Attempt to resolve unregistered object: ") + c.message);
    }
    // Malformed references, in order: stray text after the second number, no colon, nothing before
    // the colon, and one part too many. Each must be refused with a single message, leaving the
    // pointer as it was.
    for (const char* bad : {"12:3x", "12", ":3", "1:2:3"}) {
        const std::string data = std::string("[S]\r\np = ") + bad + "\r\n";
        GMemoryInputStream in(data.data(), static_cast<int32_t>(data.size()));
        GTextPersistReader r(nullptr, in);
        Messages m;
        r.SetProgress(&m);
        r.BeginSection("S");
        void* q = &local;
        EXPECT_FALSE(r.PersistPointer("p", q, nullptr));
        EXPECT_EQ(q, &local);
        ASSERT_EQ(m.messages.size(), 1u);
        EXPECT_EQ(m.messages[0].rfind("Bad file format: Instance reference", 0), 0u)
            << m.messages[0];
    }
}

TEST(PersistStreams, ProgressRoundsAndNeverGoesBack) {
    Messages m;
    m.ReportOverall(0.251f);
    m.ReportOverall(0.26f);
    m.ReportOverall(0.2f);
    m.ReportOverall(0.27f);
    ASSERT_EQ(m.progress.size(), 2u);
    EXPECT_FLOAT_EQ(m.progress[0], 0.25f);
    EXPECT_FLOAT_EQ(m.progress[1], 0.275f);
    m.ReportLoadPhase(5, 0.5f); // 0.3 + 0.65 / 2
    EXPECT_FLOAT_EQ(m.progress.back(), 0.625f);
}

TEST(PersistStreams, AttributeParserAndBase64) {
    GAttributeParser p;
    // Everything after `//` is dropped, the `c=3` included. The attributes come out ordered by
    // name and not by position, so a is at index 0 although b is written first.
    p.SetText("b=2;a=\"x;y\" // trailing comment; c=3");
    EXPECT_EQ(p.GetCount(), 2);
    EXPECT_STREQ(p.GetName(0), "a");
    // The parser keeps the quotes as part of the value. They protect the `;` from being taken as a
    // separator, and removing them is left to the caller.
    EXPECT_STREQ(p.GetValue(0), "\"x;y\"");
    EXPECT_EQ(p.Find("c"), nullptr);
    // Null is accepted and empties the parser, so attributes from the text before do not linger.
    p.SetText(nullptr);
    EXPECT_EQ(p.GetCount(), 0);

    const unsigned char bytes[] = {'M', 'a', 'n', 'y'};
    // The first three bytes fill one group, `TWFu`; the single byte left over becomes `eQ` with
    // two padding characters.
    EXPECT_EQ(EncodeBase64(bytes, 4), "TWFueQ==");
    unsigned char out[8] = {};
    // Leading spaces are skipped, and the result is the number of bytes decoded, not of characters
    // read.
    EXPECT_EQ(DecodeBase64("  TWFueQ==", out, sizeof out), 4u);
    EXPECT_EQ(std::memcmp(out, bytes, 4), 0);
    // The last argument caps the output: decoding stops at two bytes and returns that number,
    // though the text holds four.
    EXPECT_EQ(DecodeBase64("TWFueQ==", out, 2), 2u);
}

} // namespace
