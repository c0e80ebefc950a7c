// Archive entries against the raw libraries on the same data: zlib entries vs the decoder the
// reader itself uses for an entry read whole (libdeflate where the build has it, else inflate),
// LZO entries vs lzo1x_decompress_safe, stored entries and MapRegion vs memcpy. Each benchmark
// reports bytes per second; the ratio to its peer is the figure that matters (target: within
// 10% of the raw library). Raw inflate is reported beside them either way.

#include "bench/ratio_reporter.h"
#include "engine/storage/compression.h"
#include "engine/storage/entry_reader.h"
#include "engine/storage/vorn_format.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>
#include <zlib.h>
#if TQ5_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace {

const std::string& Sample() {
    static const std::string text = [] {
        std::mt19937 rng(1);
        std::string s;
        while (s.size() < (4u << 20)) {
            s += "record " + std::to_string(rng() % 100000) + " of the benchmark data\n";
        }
        s.resize(4u << 20);
        return s;
    }();
    return text;
}

// A stored entry as the packer writes it: compressed ones start with the two sizes.
std::string Encode(uint8_t compression) {
    const auto& plain = Sample();
    if (compression == vorn::kCompressNone) {
        return plain;
    }
    std::string packed(plain.size() + plain.size() / 16 + 64, '\0');
    const int n =
        compression == vorn::kCompressZlib
            ? ZlibCompress(packed.data(), int(packed.size()), plain.data(), int(plain.size()), 9)
            : LzoCompress(packed.data(), int(packed.size()), plain.data(), int(plain.size()));
    std::string out(vorn::kPackedPrefix, '\0');
    vorn::WriteU32(reinterpret_cast<uint8_t*>(out.data()), uint32_t(plain.size()));
    vorn::WriteU32(reinterpret_cast<uint8_t*>(out.data()) + 4, uint32_t(n > 0 ? n : 0));
    out.append(packed.data(), size_t(n > 0 ? n : 0));
    return out;
}

const std::string& Payload(uint8_t compression) {
    static std::string payloads[3];
    auto& p = payloads[compression];
    if (p.empty()) {
        p = Encode(compression);
    }
    return p;
}

// The packed entry stays in memory for the whole run, as a mapped archive stays in the page
// cache; each iteration opens, decodes and reads it as the archive manager does.
struct PackedEntry {
    explicit PackedEntry(const std::string& payload)
        : source(std::make_shared<MemoryDataSource>(uint32_t(payload.size()))) {
        view.Attach(source.get(), 0, uint32_t(payload.size()), true);
        std::memcpy(view.GetData(), payload.data(), payload.size());
    }
    std::shared_ptr<EntryReader> Open() const {
        return std::make_shared<EntryReader>(source, "BENCH", "", 0, view.GetLength());
    }
    std::shared_ptr<MemoryDataSource> source;
    DataView view;
};

void Entry(benchmark::State& state, uint8_t compression) {
    const PackedEntry packed(Payload(compression));
    std::string out(Sample().size(), '\0');
    for (auto _ : state) {
        auto reader = packed.Open();
        if (compression) {
            reader->StartDecoding(compression, false);
        }
        benchmark::DoNotOptimize(reader->Read(out.data(), int(out.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_ZlibEntry(benchmark::State& state) {
    Entry(state, vorn::kCompressZlib);
}
void BM_LzoEntry(benchmark::State& state) {
    Entry(state, vorn::kCompressLzo);
}
void BM_StoredEntry(benchmark::State& state) {
    Entry(state, vorn::kCompressNone);
}

void BM_RawInflate(benchmark::State& state) {
    const auto& payload = Payload(vorn::kCompressZlib);
    std::string out(Sample().size(), '\0');
    for (auto _ : state) {
        z_stream z{};
        inflateInit(&z);
        z.next_in = (Bytef*)payload.data() + vorn::kPackedPrefix;
        z.avail_in = uInt(payload.size() - vorn::kPackedPrefix);
        z.next_out = (Bytef*)out.data();
        z.avail_out = uInt(out.size());
        benchmark::DoNotOptimize(inflate(&z, Z_FINISH));
        inflateEnd(&z);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

#if TQ5_HAVE_LIBDEFLATE
// The reader keeps one decompressor per thread, so the peer makes its one outside the loop.
void BM_RawLibdeflate(benchmark::State& state) {
    const auto& payload = Payload(vorn::kCompressZlib);
    std::string out(Sample().size(), '\0');
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        size_t produced = 0;
        benchmark::DoNotOptimize(libdeflate_zlib_decompress(
            decompressor, payload.data() + vorn::kPackedPrefix,
            payload.size() - vorn::kPackedPrefix, out.data(), out.size(), &produced));
    }
    libdeflate_free_decompressor(decompressor);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
constexpr const char* kZlibPeer = "BM_RawLibdeflate";
#else
constexpr const char* kZlibPeer = "BM_RawInflate";
#endif

void BM_RawLzo(benchmark::State& state) {
    const auto& payload = Payload(vorn::kCompressLzo);
    std::string out(Sample().size(), '\0');
    for (auto _ : state) {
        lzo_uint n = out.size();
        benchmark::DoNotOptimize(lzo1x_decompress_safe(
            (const lzo_bytep)payload.data() + vorn::kPackedPrefix,
            payload.size() - vorn::kPackedPrefix, (lzo_bytep)out.data(), &n, nullptr));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_RawMemcpy(benchmark::State& state) {
    const auto& payload = Payload(vorn::kCompressNone);
    std::string out(payload.size(), '\0');
    for (auto _ : state) {
        std::memcpy(out.data(), payload.data(), payload.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

void BM_MapRegion(benchmark::State& state) {
    const PackedEntry packed(Payload(vorn::kCompressNone));
    auto reader = packed.Open();
    std::string out(Sample().size(), '\0');
    for (auto _ : state) {
        auto region = reader->MapRegion(0, -1);
        std::memcpy(out.data(), region->GetData(), region->GetLength());
        region->Release();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

BENCHMARK(BM_RawInflate);
#if TQ5_HAVE_LIBDEFLATE
BENCHMARK(BM_RawLibdeflate);
#endif
BENCHMARK(BM_ZlibEntry);
BENCHMARK(BM_RawLzo);
BENCHMARK(BM_LzoEntry);
BENCHMARK(BM_RawMemcpy);
BENCHMARK(BM_StoredEntry);
BENCHMARK(BM_MapRegion);

} // namespace

int main(int argc, char** argv) {
    return RunWithRatios(argc, argv,
                         {{"BM_ZlibEntry", kZlibPeer},
                          {"BM_LzoEntry", "BM_RawLzo"},
                          {"BM_StoredEntry", "BM_RawMemcpy"},
                          {"BM_MapRegion", "BM_RawMemcpy"}});
}
