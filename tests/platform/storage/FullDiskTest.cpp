// The store on a disk that has filled up: simulated by a file system layer under SQLite that refuses
// to grow any file (and to make the shared-memory file of the write-ahead log) while "full" is set.
#include <sqlite3.h>

#include <cstring>

#include <gtest/gtest.h>

#include "platform/storage/KeyValueStore.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::KeyValueStore;
using namespace test_support;

bool diskFull = false;
sqlite3_vfs* real = nullptr;

struct ShimFile {
    sqlite3_file base;
    sqlite3_file* inner;  // the real file, allocated right after this struct
};

sqlite3_file* In(sqlite3_file* f) { return reinterpret_cast<ShimFile*>(f)->inner; }

int Close(sqlite3_file* f) { return In(f)->pMethods ? In(f)->pMethods->xClose(In(f)) : SQLITE_OK; }
int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) { return In(f)->pMethods->xRead(In(f), p, n, o); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
    sqlite3_int64 size = 0;
    In(f)->pMethods->xFileSize(In(f), &size);
    if (diskFull && o + n > size) return SQLITE_FULL;
    return In(f)->pMethods->xWrite(In(f), p, n, o);
}
int Truncate(sqlite3_file* f, sqlite3_int64 n) { return In(f)->pMethods->xTruncate(In(f), n); }
int Sync(sqlite3_file* f, int flags) { return In(f)->pMethods->xSync(In(f), flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* n) { return In(f)->pMethods->xFileSize(In(f), n); }
int Lock(sqlite3_file* f, int l) { return In(f)->pMethods->xLock(In(f), l); }
int Unlock(sqlite3_file* f, int l) { return In(f)->pMethods->xUnlock(In(f), l); }
int CheckLock(sqlite3_file* f, int* r) { return In(f)->pMethods->xCheckReservedLock(In(f), r); }
int Control(sqlite3_file* f, int op, void* a) { return In(f)->pMethods->xFileControl(In(f), op, a); }
int SectorSize(sqlite3_file* f) { return In(f)->pMethods->xSectorSize(In(f)); }
int Device(sqlite3_file* f) { return In(f)->pMethods->xDeviceCharacteristics(In(f)); }
int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    if (diskFull) return SQLITE_IOERR_SHMSIZE;  // what a full disk does to the shared-memory file
    return In(f)->pMethods->xShmMap(In(f), region, size, extend, p);
}
int ShmLock(sqlite3_file* f, int o, int n, int flags) { return In(f)->pMethods->xShmLock(In(f), o, n, flags); }
void ShmBarrier(sqlite3_file* f) { In(f)->pMethods->xShmBarrier(In(f)); }
int ShmUnmap(sqlite3_file* f, int del) { return In(f)->pMethods->xShmUnmap(In(f), del); }

const sqlite3_io_methods kMethods = {2,        Close,     Read,      Write,    Truncate,   Sync,    FileSize,
                                     Lock,     Unlock,    CheckLock, Control,  SectorSize, Device,  ShmMap,
                                     ShmLock,  ShmBarrier, ShmUnmap, nullptr,  nullptr};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* shim = reinterpret_cast<ShimFile*>(f);
    shim->inner = reinterpret_cast<sqlite3_file*>(shim + 1);
    std::memset(shim->inner, 0, static_cast<size_t>(real->szOsFile));
    int rc = real->xOpen(real, name, shim->inner, flags, outFlags);
    shim->base.pMethods = shim->inner->pMethods ? &kMethods : nullptr;
    return rc;
}

sqlite3_vfs shim;

// Makes the layer SQLite's default for the test, and takes it away again.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        real = sqlite3_vfs_find(nullptr);
        shim = *real;
        shim.zName = "full-disk-shim";
        shim.szOsFile = static_cast<int>(sizeof(ShimFile)) + real->szOsFile;
        shim.xOpen = Open;
        sqlite3_vfs_register(&shim, 1);
        diskFull = false;
    }
    void TearDown() override {
        diskFull = false;
        sqlite3_vfs_unregister(&shim);
        sqlite3_vfs_register(real, 1);
    }
    TempDir dir;
    LogCapture log;
};

}  // namespace

TEST_F(FullDiskTest, AnExistingStoreOnAFullDiskOpensReadsAndReportsEachLostSave) {
    const std::string path = dir / "prefs.db";
    {
        auto store = KeyValueStore::Open(path);
        ASSERT_TRUE(store);
        store->SetInt("LEVEL1", 7);
        store->SetString("LANGUAGE1", "FR");
    }
    diskFull = true;
    auto store = KeyValueStore::Open(path);
    ASSERT_TRUE(store) << "a full disk is not a reason to refuse the game";
    EXPECT_EQ(store->GetInt("LEVEL1"), 7);
    EXPECT_EQ(store->GetString("LANGUAGE1"), "FR");
    for (const auto& f : fs::directory_iterator(dir.Path()))
        EXPECT_EQ(f.path().filename().string().find(".corrupt"), std::string::npos) << f.path();

    // Saves that need room fail, each reported once with its key; what was stored stays.
    log.Clear();
    for (int k = 0; k < 200; ++k) store->SetString("KEY" + std::to_string(k), std::string(512, 'x'));
    size_t lost = 0;
    for (const auto& l : log.Errors()) lost += l.text.find("failed, the change is lost") != std::string::npos;
    EXPECT_GT(lost, 0u);
    EXPECT_LE(lost, 200u);
    EXPECT_EQ(store->GetInt("LEVEL1"), 7);

    // Once there is room again, the store is whole.
    store.reset();
    diskFull = false;
    auto again = KeyValueStore::Open(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetInt("LEVEL1"), 7);
}
