// Extraction throughput of a ZLIB member against a plain zlib inflate of the same stream, so the
// reader's own cost (file read, checks, buffer) shows as the difference between the two.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <zlib.h>

#include "archive/cfl.h"
#include "base/diagalloc.h"

// Tune-like data: runs of repeated patterns mixed with noise, about 3:1 under deflate.
static std::vector<uint8_t> MemberData(size_t size)
{
    std::vector<uint8_t> data(size);
    uint32_t seed = 2026;
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bool noisy = (i / 4096) % 3 == 0;
        data[i] = noisy ? (uint8_t)(seed >> 16) : (uint8_t)((i * 7) ^ (i >> 5));
    }
    return data;
}

// An archive of one member written once per run.
struct Fixture {
    std::string path;
    std::vector<uint8_t> data;
    std::vector<uint8_t> stream;  // the member's zlib stream, for the plain inflate
    CFL archive;

    explicit Fixture(size_t size) : data(MemberData(size))
    {
        path = std::string(P_tmpdir) + "/cfl_bench_" + std::to_string(getpid()) + ".cfl";
        CFLWriter* writer = CFLWriter::Create(path.c_str());
        if (!writer || !writer->AddMember("tune.xm", data.data(), (uint32_t)data.size(), CFL_ZLIB) ||
            !writer->Finish(CFL_ZLIB) || !archive.Open(path.c_str(), 0)) {
            fprintf(stderr, "cannot write the benchmark archive\n");
            exit(1);
        }
        uLongf length = compressBound(data.size());
        stream.resize(length);
        compress2(stream.data(), &length, data.data(), data.size(), Z_DEFAULT_COMPRESSION);
        stream.resize(length);
    }
    ~Fixture() { remove(path.c_str()); }
};

static Fixture& Shared()
{
    static Fixture fixture(8 << 20);
    return fixture;
}

static void BM_ExtractMember(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        uint32_t size = 0;
        uint8_t* member = fixture.archive.Extract("tune.xm", &size);
        benchmark::DoNotOptimize(member);
        DIAG_FREE(member);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)fixture.data.size());
}

static void BM_ExtractIntoBuffer(benchmark::State& state)
{
    Fixture& fixture = Shared();
    std::vector<uint8_t> out(fixture.data.size());
    for (auto _ : state) {
        uint32_t copied = fixture.archive.ExtractInto("tune.xm", out.data(), (uint32_t)out.size());
        benchmark::DoNotOptimize(copied);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)fixture.data.size());
}

static void BM_PlainInflate(benchmark::State& state)
{
    Fixture& fixture = Shared();
    for (auto _ : state) {
        uint8_t* out = (uint8_t*)DIAG_MALLOC(fixture.data.size(), "bench");
        uLongf length = fixture.data.size();
        int result = uncompress(out, &length, fixture.stream.data(), fixture.stream.size());
        benchmark::DoNotOptimize(result);
        DIAG_FREE(out);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)fixture.data.size());
}

BENCHMARK(BM_ExtractMember)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractIntoBuffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainInflate)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
