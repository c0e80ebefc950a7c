/*
 * Packs small archives in memory, damages some of them on purpose, and checks that archives, entry
 * readers and data views either give back the original bytes or refuse with the expected error.
 * Archive tests go from Pack() to WriteAndOpen() and then read through OpenEntry(). Many reader
 * tests skip the file and wrap one encoded payload with ReaderOver(), which lets them rewrite the
 * two sizes at its front: the unpacked size at byte 0 and the packed size at byte 4. The storage
 * report sink and the allocation failure count outlive a test, so a test that sets one must reset
 * it.
 */
#include "engine/core/memory.h"
#include "engine/storage/archive_error.h"
#include "engine/storage/data_view.h"
#include "engine/storage/vorn_archive.h"
#include "platform/os/file.h"
#include "tests/storage/vorn_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/vorn_pack/vorn_packer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace vornfixture;
using vorn::FourCC;

namespace {

// The directories packed here never set an id and are still looked up under this one, so it has to
// equal the packer's default directory id.
const uint32_t kCore = FourCC('C', 'O', 'R', 'E');

// The names are lower case on purpose: the archive answers to upper-case names, so readers of this
// data must convert them first. Keep deflated.txt second, because the truncation and bit-flip test
// replaces the bytes of entries[1].
vornpack::PackArchive MixedArchive() {
    vornpack::PackArchive a;
    a.fileName = "MIXED.VRN";
    vornpack::PackDirectory d;
    d.name = "Core";
    d.disc = 2;
    d.defaultPriority = 7;
    d.entries = {Entry("plain.txt", SampleText(5000, 1)),
                 Entry("deflated.txt", SampleText(300000, 2), vorn::kCompressZlib),
                 Entry("lzo.txt", SampleText(120000, 3), vorn::kCompressLzo),
                 Entry("empty.txt", ""),
                 Entry("tiny.bin", "x", vorn::kCompressZlib),
                 Hidden("gone.txt")};
    a.directories.push_back(d);
    return a;
}

std::shared_ptr<VornArchive> WriteAndOpen(const TempDir& dir, const std::string& name,
                                          const std::string& image) {
    // Nothing is checked here, because several callers write a broken image and expect Ready() to
    // be false. Writing under a name already used in the same directory replaces that file.
    dir.Write(name, image);
    return std::make_shared<VornArchive>(dir.Path(), name);
}

std::string Pack(const vornpack::PackArchive& a) {
    std::string image, error;
    // GoogleTest's ASSERT macros need a function returning void, so a failed pack is only recorded
    // here and the test goes on with whatever image holds.
    EXPECT_TRUE(vornpack::PackOne(a, image, error)) << error;
    return image;
}

// A reader over a stored entry's bytes held in memory, as a mapped archive holds them.
std::shared_ptr<EntryReader> ReaderOver(const std::string& payload, const char* name) {
    auto source = std::make_shared<MemoryDataSource>(uint32_t(payload.size()));
    DataView fill;
    // The view is writable and a memory source hands out its own bytes, so what is copied in here
    // is what the reader later sees. A writable view of a file would keep the bytes to itself. The
    // view ends with this function, which leaves the reader as the only user of the source; tests
    // that wait for the user count to reach 0 depend on that.
    fill.Attach(source.get(), 0, uint32_t(payload.size()), true);
    std::memcpy(fill.GetData(), payload.data(), payload.size());
    return std::make_shared<EntryReader>(source, name, "", 0, uint32_t(payload.size()));
}

std::string ReadAll(EntryReader& reader) {
    // Expects a reader still at position 0, since it asks for the full size in one call. An empty
    // entry asks for 0 bytes and must get 0 back.
    std::string out(reader.GetSize(), '\0');
    EXPECT_EQ(reader.Read(out.data(), int(out.size())), int(out.size()));
    return out;
}

TEST(VornArchive, EveryEntryReadsBackThroughEveryAccessPath) {
    TempDir dir;
    const auto source = MixedArchive();
    auto archive = WriteAndOpen(dir, "mixed.vrn", Pack(source));
    ASSERT_TRUE(archive->Ready()) << archive->GetError();
    ASSERT_EQ(archive->GetIndexIds(), std::vector<uint32_t>{kCore});
    VornDirectoryInfo info;
    ASSERT_TRUE(archive->GetDirectoryInfo(kCore, info));
    EXPECT_EQ(info.name, "Core");
    EXPECT_EQ(info.disc, 2u);
    EXPECT_EQ(info.defaultPriority, 7u);
    EXPECT_EQ(archive->GetDirectoryNames().at(kCore), "Core");

    for (const auto& e : source.directories[0].entries) {
        // The hidden entry has no bytes to compare; its lookup is checked after the loop.
        if (e.kind != vorn::kEntryStored) {
            continue;
        }
        SCOPED_TRACE(e.name);
        std::string upper = e.name;
        for (auto& c : upper) {
            c = char(toupper(c));
        }
        // Read in one piece.
        auto reader = OpenEntry(archive, kCore, upper);
        ASSERT_TRUE(reader);
        EXPECT_EQ(ReadAll(*reader), e.bytes);
        // Lines.
        reader = OpenEntry(archive, kCore, upper);
        std::string lines;
        // A line longer than the buffer may arrive in several calls, which does not matter because
        // the pieces are joined. For the result to equal the entry, the returned count has to
        // include the line ends, and 0 has to mean the end of the data.
        char buffer[64];
        while (int n = reader->ReadLine(buffer, sizeof buffer)) {
            lines.append(buffer, size_t(n));
        }
        EXPECT_EQ(lines, e.bytes);
        // Regions and seeks.
        reader = OpenEntry(archive, kCore, upper);
        // An empty entry has nothing to map, so for it just the out-of-range check below applies,
        // with offset 1 in 0 bytes.
        if (!e.bytes.empty()) {
            auto whole = reader->MapRegion(0, -1);
            ASSERT_TRUE(whole);
            ASSERT_EQ(whole->GetLength(), e.bytes.size());
            EXPECT_EQ(std::string(reinterpret_cast<char*>(whole->GetData()), e.bytes.size()),
                      e.bytes);
            // For the 5000-byte entry mid is 2500 and the second region holds the last 2500 bytes.
            // For the one-byte entry mid is 0, so the second region covers the same byte as the
            // first.
            const int mid = int(e.bytes.size() / 2);
            auto part = reader->MapRegion(mid, int(e.bytes.size()) - mid);
            ASSERT_TRUE(part);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(part->GetData()), part->GetLength()),
                      e.bytes.substr(size_t(mid)));
            // The reader counts itself once and adds one for each mapped region: whole and part
            // make 3, and releasing part brings it back to 2.
            EXPECT_EQ(reader->GetUserCount(), 3);
            part->Release();
            EXPECT_EQ(reader->GetUserCount(), 2);
            ASSERT_EQ(reader->Seek(mid, 0), 0);
            std::string tail(e.bytes.size() - size_t(mid), '\0');
            EXPECT_EQ(reader->Read(tail.data(), int(tail.size())), int(tail.size()));
            EXPECT_EQ(tail, e.bytes.substr(size_t(mid)));
        }
        // Starting one byte past the end gives a null region, not an empty one.
        EXPECT_FALSE(reader->MapRegion(int(e.bytes.size()) + 1, 1));
    }
    // Hidden and missing names.
    int64_t at = archive->Lookup(kCore, "GONE.TXT");
    ASSERT_GE(at, 0);
    VornEntryInfo entry;
    ASSERT_TRUE(archive->ReadEntry(kCore, uint32_t(at), entry));
    EXPECT_EQ(entry.kind, vorn::kEntryHidden);
    EXPECT_EQ(archive->Lookup(kCore, "plain.txt"), -1); // callers upper-case names
    EXPECT_EQ(archive->Lookup(kCore, "NOPE"), -1);
}

TEST(VornArchive, SeekAndSmallReadsOfACompressedEntry) {
    TempDir dir;
    vornpack::PackArchive a;
    a.fileName = "s.vrn";
    vornpack::PackDirectory d;
    d.entries = {Entry("HUNDRED", std::string(100, 'h')),
                 Entry("BIG", SampleText(200000, 4), vorn::kCompressZlib)};
    a.directories.push_back(d);
    auto archive = WriteAndOpen(dir, "s.vrn", Pack(a));
    auto reader = OpenEntry(archive, kCore, "HUNDRED");
    ASSERT_TRUE(reader);
    // With origin 2 the offset counts backwards from the end: 100 - 10 = 90. This differs from
    // fseek, where a positive offset from the end goes past it.
    EXPECT_EQ(reader->Seek(10, 2), 0);
    EXPECT_EQ(reader->Tell(), 90);
    // A target before the start, a target past the end (101 of 100) and an unknown origin are each
    // refused with -1, and none of them may move the position from 90.
    EXPECT_EQ(reader->Seek(-1, 0), -1);
    EXPECT_EQ(reader->Seek(101, 0), -1);
    EXPECT_EQ(reader->Seek(5, 3), -1);
    EXPECT_EQ(reader->Tell(), 90);

    reader = OpenEntry(archive, kCore, "BIG");
    // Opening a zlib entry just begins the decoding, so this state can be seen only before the
    // first read.
    EXPECT_TRUE(reader->IsDecoding());
    char piece[7];
    EXPECT_EQ(reader->Read(piece, 7), 7);
    // The first read decodes the whole entry, so the packed bytes are no longer needed.
    EXPECT_FALSE(reader->IsDecoding());
    EXPECT_FALSE(reader->GetPackedSource());
}

TEST(VornArchive, HeaderAndSectionRules) {
    TempDir dir;
    // 271 bytes are not an archive; 272 with the magics and no sections are.
    std::string image = Pack(vornpack::PackArchive{});
    ASSERT_EQ(image.size(), 272u);
    auto tiny = WriteAndOpen(dir, "tiny.vrn", image.substr(0, 271));
    EXPECT_FALSE(tiny->Ready());
    auto empty = WriteAndOpen(dir, "empty.vrn", image);
    ASSERT_TRUE(empty->Ready()) << empty->GetError();
    EXPECT_TRUE(empty->GetIndexIds().empty());
    std::string wrong = image;
    wrong[4] = 'v';
    EXPECT_FALSE(WriteAndOpen(dir, "magic.vrn", wrong)->Ready());
    std::string demanding = image;
    // The header now asks for one byte more than the 272 the file has, so the archive is refused
    // although its bytes are otherwise intact.
    vorn::WriteU32(reinterpret_cast<uint8_t*>(demanding.data()) + vorn::kHeaderRequiredSize, 273);
    EXPECT_FALSE(WriteAndOpen(dir, "short.vrn", demanding)->Ready());

    // No trailer: disc and priority 0. An unknown section is skipped.
    vornpack::PackArchive a;
    a.fileName = "rules.vrn";
    a.patchLevel = vorn::kPatch;
    vornpack::PackDirectory d;
    d.trailer = false;
    // Set to a non-zero value so that the 0 read back below shows the default for a missing
    // trailer and not the packed value.
    d.disc = 3;
    d.entries = {Entry("A", "a"), Entry("B", "b"), Entry("C", "c")};
    a.directories.push_back(d);
    a.rawSections.push_back({FourCC('J', 'U', 'N', 'K'), 0, 1, 99, "whatever"});
    auto archive = WriteAndOpen(dir, "rules.vrn", Pack(a));
    ASSERT_TRUE(archive->Ready()) << archive->GetError();
    VornDirectoryInfo info;
    ASSERT_TRUE(archive->GetDirectoryInfo(kCore, info));
    EXPECT_EQ(info.disc, 0u);
    EXPECT_EQ(info.defaultPriority, 0u);
    EXPECT_EQ(archive->GetPatchLevel(), uint32_t(vorn::kPatch));
    EXPECT_GE(archive->Lookup(kCore, "C"), 0);
}

// A sorted index that lists a subset of its directory shows which index answers.
TEST(VornArchive, ASortedIndexIsPreferredToTheDirectoryAndTheFirstOneStays) {
    TempDir dir;
    vornpack::PackArchive a;
    a.fileName = "idx.vrn";
    vornpack::PackDirectory d;
    // With no sorted index in the file, both lookups below are answered by the directory itself.
    // The position found for B stays valid in the second archive, as the directory's entries do
    // not change.
    d.sortedIndex = false;
    d.entries = {Entry("A", "a"), Entry("B", "b")};
    a.directories.push_back(d);
    const std::string plain = Pack(a);
    auto archive = WriteAndOpen(dir, "plain.vrn", plain);
    ASSERT_TRUE(archive->Ready());
    const int64_t atB = archive->Lookup(kCore, "B");
    ASSERT_GE(atB, 0);
    EXPECT_GE(archive->Lookup(kCore, "A"), 0);

    // Builds a sorted index block with one name by hand. Bytes 0 to 11 hold the directory id, a 1
    // and a zero; the value at byte 12 is 16, the place where the record starts. The record is the
    // entry's position, a length byte that leaves out the terminator, then the name and its zero
    // byte. For "B" that makes 12 + 4 + 4 + 1 + 2 = 23 bytes.
    auto sortIndex = [&](const std::string& name) {
        std::string block(12, '\0');
        vorn::WriteU32(reinterpret_cast<uint8_t*>(block.data()), kCore);
        vorn::WriteU32(reinterpret_cast<uint8_t*>(block.data()) + 4, 1);
        block += std::string(4, '\0');
        vorn::WriteU32(reinterpret_cast<uint8_t*>(block.data()) + 12, 16);
        block += std::string(4, '\0');
        vorn::WriteU32(reinterpret_cast<uint8_t*>(block.data()) + 16, uint32_t(atB));
        block += char(name.size());
        block += name + '\0';
        return vornpack::RawSection{vorn::kKindSrtA, 1, 1, kCore, block};
    };
    // B must come first. The lookup of A then has to fail although both the directory and the
    // second index list it, which shows that neither is asked once the first index is in place.
    // The second block carries B's position too, which is harmless because it is never used.
    a.rawSections = {sortIndex("B"), sortIndex("A")};
    archive = WriteAndOpen(dir, "sorted.vrn", Pack(a));
    ASSERT_TRUE(archive->Ready()) << archive->GetError();
    EXPECT_EQ(archive->Lookup(kCore, "B"), atB);
    EXPECT_EQ(archive->Lookup(kCore, "A"), -1);
}

TEST(VornArchive, ArchivesRankByPatchLevelThenBuildTime) {
    TempDir dir;
    auto make = [&](const std::string& name, uint32_t level, uint16_t year, uint16_t dow,
                    uint16_t ms) {
        vornpack::PackArchive a;
        a.fileName = name;
        a.patchLevel = level;
        // The fields run year, month, weekday, day, hour, minute, second, millisecond, so the
        // third one is the weekday that the comparison has to ignore.
        a.buildTime = {year, 1, dow, 1, 0, 0, 0, ms};
        auto archive = WriteAndOpen(dir, name, Pack(a));
        EXPECT_TRUE(archive->Ready());
        return archive;
    };
    auto base = make("a.vrn", 0, 2000, 1, 0);
    auto patch = make("b.vrn", 1, 1999, 1, 0);
    auto later = make("c.vrn", 0, 2000, 1, 1);
    auto sameButWeekday = make("d.vrn", 0, 2000, 5, 0);
    // Level 1 from 1999 beats level 0 from 2000, so the build time counts only between equal
    // levels. There, a single millisecond decides. Archives that differ in weekday and file name
    // alone compare as equal.
    EXPECT_GT(CompareArchives(*patch, *base), 0);
    EXPECT_GT(CompareArchives(*later, *base), 0);
    EXPECT_LT(CompareArchives(*base, *later), 0);
    EXPECT_EQ(CompareArchives(*base, *sameButWeekday), 0);
}

TEST(EntryReaderErrors, DamagedCompressedEntriesThrowTheirTexts) {
    TempDir dir;
    struct Case {
        const char* name;
        uint8_t compression;
        int32_t adjust;
        const char* text;
    } cases[] = {{"Z7", vorn::kCompressZlib, -1, kZlibCorruptText},
                 {"L7", vorn::kCompressLzo, -1, kLzoCorruptText},
                 {"U9", 9, 0, kUnknownFormatText}};
    vornpack::PackArchive a;
    a.fileName = "bad.vrn";
    vornpack::PackDirectory d;
    for (const auto& c : cases) {
        auto e = Entry(c.name, SampleText(4000, 5), c.compression == 9 ? 0 : c.compression);
        // An adjustment of -1 records a stored size one byte smaller than the payload, so the
        // reader is given less data than the packed size in the payload's prefix promises.
        e.storedSizeAdjust = c.adjust;
        d.entries.push_back(e);
    }
    a.directories.push_back(d);
    std::string image = Pack(a);
    auto archive = WriteAndOpen(dir, "bad.vrn", image);
    ASSERT_TRUE(archive->Ready());
    // The unknown compression value is written into the record directly.
    const int64_t at = archive->Lookup(kCore, "U9");
    ASSERT_GE(at, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening happens outside the try block, so a damaged entry must still open here and fail
        // only in StartDecoding().
        auto reader = OpenEntry(archive, kCore, c.name, false, false);
        ASSERT_TRUE(reader);
        try {
            // U9 was packed uncompressed; the unknown value 9 reaches the reader through this
            // argument.
            reader->StartDecoding(c.compression == 9 ? 9 : c.compression, false);
            FAIL() << "no exception";
        } catch (const ArchiveReadError& e) {
            EXPECT_STREQ(e.Text(), c.text);
        }
    }
}

TEST(EntryReaderErrors, LyingDeclaredSizesAreRefused) {
    for (uint8_t compression : {vorn::kCompressZlib, vorn::kCompressLzo}) {
        SCOPED_TRACE(int(compression));
        for (int64_t delta : {-1, 1, 1 << 30}) {
            std::string payload;
            ASSERT_TRUE(vornpack::EncodeEntry(compression, SampleText(5000, 6), payload));
            auto* p = reinterpret_cast<uint8_t*>(payload.data());
            // The first four bytes declare the unpacked size. For 5000 bytes the three cases
            // declare 4999, 5001 and 1073746824. The sum is done in 64 bits so that -1 subtracts
            // before the value is cut back to 32 bits.
            vorn::WriteU32(p, uint32_t(int64_t(vorn::ReadU32(p)) + delta));
            auto reader = ReaderOver(payload, "LIAR");
            EXPECT_THROW(
                {
                    reader->StartDecoding(compression, true);
                    reader->DecodeAll();
                },
                ArchiveReadError)
                << delta;
        }
    }
}

// An entry wanted whole is inflated in one call, one read in pieces piece by piece: both give
// the same bytes, ignore the same bytes after the stream's end and refuse the same damage.
TEST(EntryReaderErrors, AZlibEntryReadWholeOrInPiecesGivesTheSameBytesAndFailures) {
    const std::string plain = SampleText(70000, 8);
    std::string intact;
    ASSERT_TRUE(vornpack::EncodeEntry(vorn::kCompressZlib, plain, intact));
    const auto withTrailing = [&] {
        std::string payload = intact + "trailing bytes";
        auto* p = reinterpret_cast<uint8_t*>(payload.data());
        // The packed size has to grow by the 14 added bytes. Otherwise the payload would disagree
        // with its own prefix, and the case would test that mismatch instead of bytes after the
        // stream's end.
        vorn::WriteU32(p + 4, uint32_t(payload.size() - vorn::kPackedPrefix));
        return payload;
    };
    std::string damaged = intact;
    // XOR with a non-zero value is certain to change the byte. Both sizes in the prefix stay
    // correct, so the damage can be noticed only by decoding the stream.
    damaged[vorn::kPackedPrefix + (damaged.size() - vorn::kPackedPrefix) / 2] ^= 0x5A;
    struct Case {
        const char* what;
        std::string payload;
        bool good;
    };
    const Case cases[] = {{"intact", intact, true},
                          {"bytes after the stream's end", withTrailing(), true},
                          {"a byte damaged mid-stream", damaged, false}};
    for (const Case& c : cases) {
        for (const bool whole : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (whole ? ", whole" : ", in pieces"));
            auto reader = ReaderOver(c.payload, "Z");
            const auto read = [&] {
                reader->StartDecoding(vorn::kCompressZlib, false);
                // These two calls move the decoder forward in steps, to byte 100 and then to byte
                // 35000 of 70000, before DecodeAll() finishes the rest. Without them DecodeAll()
                // starts with nothing decoded and takes the whole-entry path.
                if (!whole) {
                    reader->EnsureAvailable(0, 100);
                    reader->EnsureAvailable(30000, 5000);
                }
                reader->DecodeAll();
                std::string out(plain.size(), '\0');
                EXPECT_EQ(reader->Read(out.data(), int(out.size())), int(plain.size()));
                return out;
            };
            if (c.good) {
                EXPECT_EQ(read(), plain);
            } else {
                try {
                    read();
                    ADD_FAILURE() << "no exception";
                } catch (const ArchiveReadError& e) {
                    EXPECT_STREQ(e.Text(), kZlibCorruptText);
                }
            }
        }
    }
}

// A compressed entry lets go of the archive under it as soon as it is whole (an LZO entry when it
// opens, decoded into its own memory; a zlib entry read whole at that read, decoded straight into
// the caller's buffer, never into memory of the entry's size); it still reads again in pieces
// and mapped, and damage is refused with the format's text.
TEST(EntryReaderErrors, ACompressedEntryLetsGoOfItsArchiveOnceWholeAndCanStillBeReadAgain) {
    const std::string plain = SampleText(70000, 9);
    struct Case {
        uint8_t compression;
        const char* text;
        bool wholeWhenOpen;
    } cases[] = {{vorn::kCompressZlib, kZlibCorruptText, false},
                 {vorn::kCompressLzo, kLzoCorruptText, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.compression));
        std::string intact;
        ASSERT_TRUE(vornpack::EncodeEntry(c.compression, plain, intact));
        std::string damaged = intact;
        // Cutting the end alone would be caught as a size mismatch, so the packed size is
        // rewritten to match and the loss shows up in the stream itself.
        damaged.resize(damaged.size() - 40);
        vorn::WriteU32(reinterpret_cast<uint8_t*>(damaged.data()) + 4,
                       uint32_t(damaged.size() - vorn::kPackedPrefix));
        auto reader = ReaderOver(intact, "W");
        // Holding the source here keeps it alive after the reader lets go, so its user count can
        // still be read and its address compared.
        const std::shared_ptr<DataSource> archive = reader->GetSource();
        reader->StartDecoding(c.compression, false);
        EXPECT_EQ(reader->GetPackedSource() == nullptr, c.wholeWhenOpen);
        EXPECT_EQ(archive->GetUserCount() == 0, c.wholeWhenOpen);
        std::string whole(plain.size(), '\0');
        // Taken after the caller's buffer exists, so that buffer cannot count as growth. A zlib
        // read may then add less than 35000 bytes, half the entry, which rules out a kept decoded
        // copy of all 70000.
        const std::size_t before = GetMemoryInUse();
        ASSERT_EQ(reader->Read(whole.data(), int(whole.size())), int(plain.size()));
        EXPECT_EQ(whole, plain);
        EXPECT_EQ(archive->GetUserCount(), 0);
        // Compared with the archive and not with null: a zlib entry that keeps no decoded copy
        // still needs packed bytes from somewhere to be read again below.
        EXPECT_NE(reader->GetPackedSource(), archive);
        if (!c.wholeWhenOpen) {
            EXPECT_LT(GetMemoryInUse(), before + plain.size() / 2);
        }
        ASSERT_EQ(reader->Seek(0, 0), 0);
        std::string pieces;
        // An odd size keeps the reads from lining up with round block sizes. Seventeen full reads
        // give 69649 bytes, the eighteenth gives the last 351, and the next returns 0 and ends the
        // loop.
        char piece[4097];
        for (int n; (n = reader->Read(piece, sizeof piece)) > 0;)
            pieces.append(piece, std::size_t(n));
        EXPECT_EQ(pieces, plain);
        auto region = reader->MapRegion(0, -1);
        ASSERT_TRUE(region);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(region->GetData()), region->GetLength()),
                  plain);
        region->Release();

        auto bad = ReaderOver(damaged, "W");
        try {
            bad->StartDecoding(c.compression, false);
            // The LZO entry throws in the call above and the zlib entry here, so both have to stay
            // inside the try block.
            bad->Read(whole.data(), int(whole.size()));
            ADD_FAILURE() << "no exception";
        } catch (const ArchiveReadError& e) {
            EXPECT_STREQ(e.Text(), c.text);
        }
    }
}

// A damaged zlib entry read whole into the caller's buffer is refused with the format's text every
// time it is read: nothing past the entry's size is written, the position stays, and the archive
// is still the entry's (nothing was let go of in its place).
TEST(EntryReaderErrors, ADamagedZlibEntryReadWholeIsRefusedAndWritesNothingPastItsSize) {
    const std::string plain = SampleText(70000, 12);
    std::string intact;
    ASSERT_TRUE(vornpack::EncodeEntry(vorn::kCompressZlib, plain, intact));
    std::string cut = intact;
    cut.resize(cut.size() - 40);
    vorn::WriteU32(reinterpret_cast<uint8_t*>(cut.data()) + 4,
                   uint32_t(cut.size() - vorn::kPackedPrefix));
    std::string flipped = intact;
    flipped[vorn::kPackedPrefix + (flipped.size() - vorn::kPackedPrefix) / 2] ^= 0x5A;
    std::string longer = intact;
    // The stream is left intact in this case and the next; just the declared unpacked size is
    // wrong, by one byte in each direction.
    vorn::WriteU32(reinterpret_cast<uint8_t*>(longer.data()), uint32_t(plain.size() + 1));
    std::string shorter = intact;
    vorn::WriteU32(reinterpret_cast<uint8_t*>(shorter.data()), uint32_t(plain.size() - 1));
    const struct {
        const char* what;
        const std::string& payload;
    } cases[] = {{"cut short", cut},
                 {"a byte flipped", flipped},
                 {"declared a byte longer", longer},
                 {"declared a byte shorter", shorter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto reader = ReaderOver(c.payload, "D");
        const std::shared_ptr<DataSource> archive = reader->GetSource();
        reader->StartDecoding(vorn::kCompressZlib, false);
        const int size = int(reader->GetSize());
        // The 64 extra bytes are a guard area. With the size declared as 69999, a decoder that
        // wrote the real 70000th byte would overwrite the first '#'.
        std::string buffer(std::size_t(size) + 64, '#');
        // The second attempt shows that a failed read leaves nothing behind that would let a later
        // read pass or fail differently.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                // Asks for 64 bytes more than the entry has, so the read itself must stop at the
                // entry's size.
                reader->Read(buffer.data(), int(buffer.size()));
                ADD_FAILURE() << "no exception";
            } catch (const ArchiveReadError& e) {
                EXPECT_STREQ(e.Text(), kZlibCorruptText);
            }
            EXPECT_EQ(buffer.substr(std::size_t(size)), std::string(64, '#'));
            EXPECT_EQ(reader->Tell(), 0);
            EXPECT_EQ(reader->GetPackedSource(), archive);
            EXPECT_GT(archive->GetUserCount(), 0);
        }
    }
}

// Memory that cannot be had for an entry is refused with the out-of-memory error on the read
// that needs it, not a crash or a read of nothing; the entry reads once memory is back.
TEST(EntryReaderMemory, AnEntryWhoseMemoryCannotBeHadIsRefusedThenReadsLater) {
    const std::string plain = SampleText(70000, 11);
    // (An LZO entry has no later read that needs memory: it is decoded whole when it opens.)
    for (const int kind : {EntryReader::kDecodeZlib, EntryReader::kDecodeCopy}) {
        SCOPED_TRACE(kind);
        std::string payload = plain;
        if (kind != EntryReader::kDecodeCopy) {
            // The reader's decode kinds are passed to the encoder as compression values, so the
            // two sets of numbers have to agree. The copy kind takes the plain text as its
            // payload.
            ASSERT_TRUE(vornpack::EncodeEntry(uint8_t(kind), plain, payload));
        }
        auto reader = ReaderOver(payload, "OOM");
        reader->StartDecoding(kind, false);
        char piece[100];
        // Set after StartDecoding(), so that the allocation that fails is the one made by the
        // read. Nothing that allocates may be put between this line and the read.
        FailNextAllocations(1);
        try {
            reader->Read(piece, sizeof piece);
            ADD_FAILURE() << "no exception";
        } catch (const ArchiveReadError& e) {
            // Text() gives the general message shared with unknown formats; the entry's name and
            // the real cause are found only in what().
            EXPECT_STREQ(e.Text(), kUnknownFormatText);
            EXPECT_NE(std::string(e.what()).find("'OOM': out of memory"), std::string::npos)
                << e.what();
        }
        // Clears a failure that was not used up, in case the read never allocated, so that it
        // cannot strike later code.
        FailNextAllocations(0);
        EXPECT_EQ(reader->Tell(), 0);
        ASSERT_EQ(reader->Read(piece, sizeof piece), int(sizeof piece));
        EXPECT_EQ(std::string(piece, sizeof piece), plain.substr(0, sizeof piece));
    }
}

TEST(DataViewTest, EmptyAndUnalignedViews) {
    auto source = std::make_shared<MemoryDataSource>(100000);
    DataView empty;
    // An empty view maps successfully and still has no data pointer, so a null GetData() alone
    // does not mean failure. It also counts as a user of its source.
    empty.AttachOrEmpty(source.get(), 0, 0);
    EXPECT_TRUE(empty.Map());
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(source->GetUserCount(), 1);

    TempDir dir;
    std::string bytes = SampleText(100000, 7);
    dir.Write("f.bin", bytes);
    auto file = std::make_shared<FileDataSource>(dir.Path(), "F.BIN"); // any letter case
    DataView view;
    view.Attach(file.get(), 70001, 10);
    // Mapping has to begin on a granularity boundary, so the view starts earlier and keeps the
    // difference as its delta. With a granularity of 4096 the mapping starts at 69632 and the
    // delta is 369; with 65536 they are 65536 and 4465.
    EXPECT_EQ(view.GetDelta(), 70001 % plat::AllocationGranularity());
    EXPECT_EQ(view.GetMappedOffset() + view.GetDelta(), 70001u);
    ASSERT_TRUE(view.GetData());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(view.GetData()), 10), bytes.substr(70001, 10));
    EXPECT_EQ(file->GetFileName(), "f.bin");
    // Closing the source unmaps the view; it maps again on its next use.
    file->CloseSource();
    EXPECT_FALSE(view.IsMapped());
    ASSERT_TRUE(view.GetData());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(view.GetData()), 10), bytes.substr(70001, 10));
    view.Detach();
    EXPECT_FALSE(file->IsOpen()); // the last user went
    // A view past the end cannot map.
    view.Attach(file.get(), 99999, 2);
    EXPECT_EQ(view.GetData(), nullptr);
}

// A view of a file is read into memory when small and mapped when large; either way it holds
// the file's bytes from its own offset, and what is written into a writable one stays in it.
TEST(DataViewTest, ViewsOfAFileHoldItsBytesWhetherReadOrMapped) {
    TempDir dir;
    // The file must be long enough for the case that starts at three granules: with a granularity
    // of 65536 that view ends at byte 596613.
    const std::string bytes = SampleText(700000, 3);
    dir.Write("f.bin", bytes);
    auto file = std::make_shared<FileDataSource>(dir.Path(), "f.bin");
    const uint32_t granularity = uint32_t(plat::AllocationGranularity());
    // The span is counted from the boundary below the view's offset, not from the offset itself.
    // That is why the case at offset 1000 with 261144 bytes reaches exactly 262144 and one more
    // byte goes over. The byte checks hold on both sides, so if the limit moves, this value must
    // be changed by hand to keep the two cases at the edge.
    const uint32_t limit = 256 * 1024; // the largest span a view reads instead of mapping
    const struct {
        uint32_t offset, length;
    } cases[] = {
        {0, 1},
        {granularity - 1, 2},          // across a granularity boundary
        {1000, limit - 1000},          // exactly the largest span read
        {1000, limit - 999},           // one byte more: mapped
        {3 * granularity + 5, 400000}, // large, unaligned
        {699999, 1},                   // the last byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length));
        DataView view;
        view.Attach(file.get(), c.offset, c.length);
        ASSERT_NE(view.GetData(), nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(view.GetData()), c.length),
                  bytes.substr(c.offset, c.length));
    }

    DataView writable;
    writable.Attach(file.get(), 10, 8, true);
    ASSERT_NE(writable.GetData(), nullptr);
    std::memcpy(writable.GetData(), "written!", 8);
    // Opened while the written view is still attached, to show that the change is not visible to a
    // second view of the same bytes.
    DataView other;
    other.Attach(file.get(), 10, 8);
    ASSERT_NE(other.GetData(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(other.GetData()), 8), bytes.substr(10, 8));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(writable.GetData()), 8), "written!");
    writable.Detach();
    other.Detach();
    plat::File check;
    ASSERT_TRUE(check.Open(dir / "f.bin", plat::OpenMode::ReadExisting));
    // 18 bytes reach from the start of the file to the end of the 8 bytes written at offset 10.
    std::string head(18, '\0');
    ASSERT_EQ(check.ReadAt(head.data(), head.size(), 0), 18);
    EXPECT_EQ(head, bytes.substr(0, 18)); // the file is untouched
}

// Truncated and bit-flipped archives: every open, walk and read either works or fails with
// a clear error, never a crash (run under AddressSanitizer).
TEST(VornArchiveHostile, TruncationsAndBitFlipsNeverCrash) {
    TempDir dir;
    auto source = MixedArchive();
    source.directories[0].entries.push_back(Loose("LOOSE.TXT", dir.Path()));
    // Makes the second entry smaller than the 300000 bytes it usually has, because the image is
    // written and walked again in each of several hundred rounds.
    source.directories[0].entries[1].bytes = SampleText(20000, 8);
    const std::string image = Pack(source);
    dir.Write("LOOSE.TXT", "loose");
    // The fixed seed repeats the same random draws on each run, which helps to reproduce a failing
    // round.
    std::mt19937 rng(9);
    // Compares no contents, as damaged data may decode to something else. A round fails if an
    // archive is refused without an error text, or if something other than ArchiveReadError is
    // thrown. Lookup() and ReadEntry() run outside the try block, so they must not throw at all.
    auto exercise = [&](const std::string& bytes, int round) {
        const std::string name = "h" + std::to_string(round) + ".vrn";
        auto archive = WriteAndOpen(dir, name, bytes);
        if (!archive->Ready()) {
            EXPECT_FALSE(archive->GetError().empty());
            return;
        }
        for (uint32_t id : archive->GetIndexIds()) {
            VornDirectoryInfo info;
            archive->GetDirectoryInfo(id, info);
            for (const auto& entryName : archive->ListNames(id)) {
                try {
                    auto reader = OpenEntry(archive, id, entryName, true);
                    if (reader) {
                        std::string out(reader->GetSize(), '\0');
                        reader->Read(out.data(), int(out.size()));
                    }
                } catch (const ArchiveReadError&) {
                }
                const int64_t at = archive->Lookup(id, entryName);
                VornEntryInfo entry;
                if (at >= 0) {
                    archive->ReadEntry(id, uint32_t(at), entry);
                }
            }
        }
    };
    int round = 0;
    // Starts with an empty file and makes at most 97 cuts, since each step is larger than a 97th
    // of the image. The full image is never reached.
    for (size_t cut = 0; cut < image.size(); cut += 1 + image.size() / 97) {
        exercise(image.substr(0, cut), round++);
    }
    for (int i = 0; i < 300; ++i) {
        std::string bytes = image;
        const int flips = 1 + int(rng() % 4);
        // Two draws in three pick a place in the first 1200 bytes, and the rest pick from the
        // whole image.
        for (int f = 0; f < flips; ++f) {
            // Most flips land in the structure, where they matter most.
            const size_t at =
                rng() % 3 ? rng() % std::min<size_t>(bytes.size(), 1200) : rng() % bytes.size();
            // Changes exactly one bit. Two flips in a round may hit the same bit and cancel each
            // other, which leaves a valid archive; that outcome is accepted too.
            bytes[at] = char(bytes[at] ^ (1 << (rng() % 8)));
        }
        exercise(bytes, round++);
    }
}

// A file the system will not map (a kernel attribute file: it has a size but no pages to
// map) fails at the first view: the report names the file and gives the system's code in hex.
TEST(VornArchive, AViewTheSystemWillNotMapIsReportedWithItsCodeInHex) {
    const std::string directory = "/sys/devices/system/cpu", name = "online";
    plat::File probe;
    // 272 bytes is the size of the smallest valid archive. A shorter file could be refused for its
    // length before a view is ever tried, so the test is skipped in that case.
    if (!probe.Open(directory + "/" + name, plat::OpenMode::ReadExisting) || probe.Size() < 272)
        GTEST_SKIP() << "no kernel attribute file here to map";
    plat::MappedView view;
    ASSERT_FALSE(view.Map(probe, 0, 272, plat::MapAccess::Read));
    // Read straight after the failed mapping, before another system call can replace the code.
    // ENODEV is 19 on Linux, which is the 0x00000013 in the expected text.
    const int code = plat::LastError();
    ASSERT_EQ(code, ENODEV);
    probe.Close();

    std::vector<std::pair<bool, std::string>> reports;
    SetStorageReportSink(
        [&](bool fatal, const std::string& text) { reports.emplace_back(fatal, text); });
    VornArchive archive(directory, name);
    const bool ready = archive.Ready();
    // The sink refers to the local reports list, so it is removed before the checks: a failing
    // ASSERT leaves the function at once and would leave the sink pointing at a destroyed list.
    SetStorageReportSink(nullptr);
    EXPECT_FALSE(ready);
    ASSERT_FALSE(reports.empty());
    EXPECT_TRUE(reports[0].first);
    EXPECT_EQ(reports[0].second, "Failed to map view (offset 0x00000000, size 272) of vorn file '" +
                                     directory + "/" + name + "' - error code 0x00000013 ('" +
                                     plat::ErrorText(code) +
                                     "'). You should reboot your machine.\n");
}

TEST(VornArchive, AReopenedArchiveMustBeTheSameArchive) {
    TempDir dir;
    auto a = MixedArchive();
    auto archive = WriteAndOpen(dir, "r.vrn", Pack(a));
    ASSERT_TRUE(archive->Ready());
    // Closing the source does not end the archive's use; the next Ready() opens the file again and
    // compares it with what was there before.
    archive->CloseSource();
    ASSERT_TRUE(archive->Ready()); // the same file opens again
    archive->CloseSource();
    // The name, directory and entries stay the same, so the id alone has to tell the two archives
    // apart.
    a.archiveId = 1234;
    dir.Write("r.vrn", Pack(a));
    EXPECT_FALSE(archive->Ready());
}

} // namespace

namespace {

// Empty files are stored whatever compression was asked, and read back empty; names with
// a path are refused, as no file manager would ever serve them.
TEST(VornPacker, EmptyFilesAreStoredAndPathsRefused) {
    TempDir dir;
    vornpack::PackArchive a;
    a.fileName = "empty.vrn";
    vornpack::PackDirectory d;
    d.entries = {Entry("Z.DAT", "", vorn::kCompressZlib), Entry("L.DAT", "", vorn::kCompressLzo),
                 Entry("N.DAT", "")};
    a.directories.push_back(d);
    auto archive = WriteAndOpen(dir, "empty.vrn", Pack(a));
    ASSERT_TRUE(archive->Ready()) << archive->GetError();
    for (const char* name : {"Z.DAT", "L.DAT", "N.DAT"}) {
        SCOPED_TRACE(name);
        auto reader = OpenEntry(archive, kCore, name, true);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->GetSize(), 0u);
    }
    for (const char* name : {"SUB\\FILE.TXT", "sub/file.txt", "C:FILE.TXT"}) {
        SCOPED_TRACE(name);
        vornpack::PackArchive nested;
        nested.fileName = "nested.vrn";
        vornpack::PackDirectory n;
        n.entries = {Entry(name, "x")};
        nested.directories.push_back(n);
        std::string image, error;
        // Calls the packer directly because Pack() records a refusal as a test failure.
        EXPECT_FALSE(vornpack::PackOne(nested, image, error));
        EXPECT_NE(error.find("holds a path"), std::string::npos) << error;
    }
}

} // namespace
