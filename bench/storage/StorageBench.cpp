// Cost of the persistent store. Every set is committed and synced before it returns, so the set
// benchmarks measure a real fsync on the file system the store lives on: run them where the
// game keeps its data (HORDE_BENCH_DIR, default the temp directory), not on a tmpfs.
#include <sys/vfs.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/storage/KeyValueStore.h"

namespace {

namespace fs = std::filesystem;
using platform::KeyValueStore;

fs::path BenchDir() {
    const char* dir = std::getenv("HORDE_BENCH_DIR");
    fs::path base = dir && *dir ? fs::path(dir) : fs::temp_directory_path();
    return base / "horde-bench-storage";
}

std::string FileSystemName(const fs::path& dir) {
    struct statfs info {};
    if (statfs(dir.c_str(), &info) != 0) return "unknown";
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0xEF53: return "ext2/3/4";
        case 0x01021994: return "tmpfs (fsync is free: numbers are not representative)";
        case 0x9123683E: return "btrfs";
        case 0x58465342: return "xfs";
        case 0x794C7630: return "overlayfs";
        case 0x65735546: return "fuse";
        default: return "other";
    }
}

// A fresh store per benchmark, holding `entries` small values.
std::unique_ptr<KeyValueStore> FreshStore(const std::string& name, int entries = 0) {
    fs::path dir = BenchDir();
    fs::create_directories(dir);
    fs::path file = dir / (name + ".db");
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix);
    auto store = KeyValueStore::Open(file.string());
    for (int k = 0; k < entries; ++k)
        store->SetString("key" + std::to_string(k), "value of entry " + std::to_string(k));
    store->Save();
    return store;
}

// The common case: a counter or setting rewritten in place.
void BM_SetIntDurable(benchmark::State& state) {
    auto store = FreshStore("set-int", 100);
    int32_t v = 0;
    for (auto _ : state) store->SetInt("coins", ++v);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetIntDurable)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A new key each time, with a value of the given size.
void BM_SetStringNewKeyDurable(benchmark::State& state) {
    auto store = FreshStore("set-string", 100);
    const std::string value(static_cast<size_t>(state.range(0)), 's');
    int k = 0;
    for (auto _ : state) store->SetString("new" + std::to_string(k++), value);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SetStringNewKeyDurable)
    ->UseRealTime()
    ->Arg(16)
    ->Arg(1024)
    ->Arg(64 * 1024)
    ->Unit(benchmark::kMicrosecond);

// Gets do not touch the disk (each is one short read transaction on the file): for comparison.
void BM_GetInt(benchmark::State& state) {
    auto store = FreshStore("get-int", 1000);
    store->SetInt("coins", 5);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("coins"));
}
BENCHMARK(BM_GetInt);

// Startup cost: opening checks the whole file (integrity check and a read of every entry).
void BM_OpenExisting(benchmark::State& state) {
    // Filling a store takes one sync per entry: do it once per size, not once per run of this body.
    static std::map<int64_t, std::string> prepared;
    std::string& path = prepared[state.range(0)];
    const int entries = static_cast<int>(state.range(0));
    if (path.empty()) path = FreshStore("open-" + std::to_string(entries), entries)->Path();
    for (auto _ : state) benchmark::DoNotOptimize(KeyValueStore::Open(path));
}
BENCHMARK(BM_OpenExisting)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    fs::create_directories(BenchDir());
    benchmark::AddCustomContext("store_dir", BenchDir().string());
    benchmark::AddCustomContext("file_system", FileSystemName(BenchDir()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(BenchDir());
    return 0;
}
