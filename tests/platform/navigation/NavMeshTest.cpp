// Bake, nearest-point and path queries, serialisation and the bake cache.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/navigation/NavMeshBaker.h"
#include "platform/navigation/NavMeshBuildSettings.h"
#include "platform/navigation/NavMeshCache.h"
#include "platform/navigation/NavMeshData.h"
#include "tests/platform/navigation/NavTestMaps.h"

using namespace platform;

namespace {

std::shared_ptr<NavMeshData> Bake(const NavMeshGeometry& g, const NavMeshBuildSettings& s = {}) {
    return NavMeshBaker::Bake(g, s);
}

// Whether segment a-b passes through the box [lo, hi] in the xz plane (slab test).
bool CrossesBoxXZ(const Vector3& a, const Vector3& b, const Vector3& lo, const Vector3& hi) {
    float t0 = 0, t1 = 1;
    const float p[2] = {a.x, a.z}, d[2] = {b.x - a.x, b.z - a.z}, mn[2] = {lo.x, lo.z}, mx[2] = {hi.x, hi.z};
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(d[k]) < 1e-6f) {
            if (p[k] < mn[k] || p[k] > mx[k]) return false;
            continue;
        }
        float ta = (mn[k] - p[k]) / d[k], tb = (mx[k] - p[k]) / d[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

float PathLength(const std::vector<Vector3>& c) {
    float d = 0;
    for (size_t i = 1; i < c.size(); ++i) d += Vector3::Distance(c[i - 1], c[i]);
    return d;
}

class TempDir {
public:
    TempDir() {
        path_ = std::filesystem::temp_directory_path() /
                ("horde-navtest-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace

// ---- paths -------------------------------------------------------------------------------------------

TEST(NavMeshPaths, PathGoesAroundAWall) {
    auto mesh = Bake(navtest::WallMap());
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({0, 0, -5}, {0, 0, 5}, kNavMeshAllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete);
    const auto& c = path.corners();
    ASSERT_GE(c.size(), 3u);
    EXPECT_NEAR(c.front().x, 0, 0.05f);
    EXPECT_NEAR(c.front().z, -5, 0.05f);
    EXPECT_NEAR(c.back().x, 0, 0.05f);
    EXPECT_NEAR(c.back().z, 5, 0.05f);
    // The wall spans x in [-6, 6], z in [-0.5, 0.5]; no leg of the path may cut through it, and the
    // path must keep the agent radius from its ends.
    for (size_t i = 1; i < c.size(); ++i)
        EXPECT_FALSE(CrossesBoxXZ(c[i - 1], c[i], {-6.3f, 0, -0.8f}, {6.3f, 3, 0.8f})) << "leg " << i;
    // Around the nearer end: 2 * sqrt(6^2 + 5^2) = 15.6 plus the clearance.
    EXPECT_GT(PathLength(c), 15.6f);
    EXPECT_LT(PathLength(c), 17.5f);
}

TEST(NavMeshPaths, PartialPathToAnIslandEndsAtTheClosestReachablePoint) {
    auto mesh = Bake(navtest::IslandMap());
    NavMeshPath path;
    ASSERT_TRUE(mesh->CalculatePath({0, 0, 0}, {25, 0, 1}, kNavMeshAllAreas, path));
    EXPECT_EQ(path.status(), NavMeshPathStatus::PathPartial);
    ASSERT_FALSE(path.corners().empty());
    // The main ground ends at x = 10, eroded by the agent radius (0.35, rounded up to 3 cells of 0.15).
    const Vector3 last = path.corners().back();
    EXPECT_NEAR(last.x, 10 - 0.45f, 0.1f);
    EXPECT_NEAR(last.z, 1, 0.1f);
    // The island itself is on the mesh and reachable from its own side.
    NavMeshPath onIsland;
    ASSERT_TRUE(mesh->CalculatePath({22, 0, 0}, {28, 0, 0}, kNavMeshAllAreas, onIsland));
    EXPECT_EQ(onIsland.status(), NavMeshPathStatus::PathComplete);
}

TEST(NavMeshPaths, PathFromOffTheMeshIsInvalid) {
    auto mesh = Bake(navtest::WallMap());
    struct Case {
        const char* what;
        Vector3 from, to;
    };
    const Case cases[] = {
        {"start beyond the ground", {0, 0, 40}, {0, 0, 5}},
        {"start high above the ground", {0, 10, -5}, {0, 0, 5}},
        {"end beyond the ground", {0, 0, -5}, {40, 0, 0}},
    };
    for (const Case& k : cases) {
        NavMeshPath path;
        EXPECT_FALSE(mesh->CalculatePath(k.from, k.to, kNavMeshAllAreas, path)) << k.what;
        EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid) << k.what;
        EXPECT_TRUE(path.corners().empty()) << k.what;
    }
    // An area mask without the walkable area sees no mesh at all.
    NavMeshPath path;
    EXPECT_FALSE(mesh->CalculatePath({0, 0, -5}, {0, 0, 5}, 0, path));
}

// A figure aims at points that are rarely on the mesh itself (a leader in mid-jump, standing on its
// horde, pressed against a wall): an end within an agent's height above or below the mesh, or a little
// beside its edge, counts as on it and the path ends on the mesh under it; one farther off is invalid.
TEST(NavMeshPaths, EndsWithinAnAgentsHeightOfTheMeshSnapOntoIt) {
    NavMeshBuildSettings settings;
    auto mesh = Bake(navtest::WallMap(), settings);
    struct Case {
        const char* what;
        Vector3 to;
        bool found;
    };
    const float h = settings.agentHeight;
    const Case cases[] = {
        {"on the ground", {3, 0, 5}, true},
        {"a little above", {3, 0.6f, 5}, true},
        {"just within the agent's height above", {3, 0.95f * h, 5}, true},
        {"just within the agent's height below", {3, -0.95f * h, 5}, true},
        {"a little beyond the edge", {3, 0, 10.6f}, true},
        {"twice the agent's height above", {3, 2 * h, 5}, false},
        {"far beyond the edge", {3, 0, 14}, false},
    };
    for (const Case& k : cases) {
        NavMeshPath path;
        const bool found = mesh->CalculatePath({0, 0, -5}, k.to, kNavMeshAllAreas, path);
        EXPECT_EQ(found, k.found) << k.what;
        if (!found) {
            EXPECT_EQ(path.status(), NavMeshPathStatus::PathInvalid) << k.what;
            continue;
        }
        EXPECT_EQ(path.status(), NavMeshPathStatus::PathComplete) << k.what;
        ASSERT_FALSE(path.corners().empty()) << k.what;
        const Vector3 end = path.corners().back();
        EXPECT_NEAR(end.y, 0, 0.3f) << k.what << ": the path ends on the mesh";
        EXPECT_NEAR(end.x, k.to.x, 0.1f) << k.what;
    }
}

TEST(NavMeshPaths, SamplePositionFindsTheNearestPointWithinTheRadius) {
    auto mesh = Bake(navtest::WallMap());
    struct Case {
        Vector3 at;
        float maxDistance;
        bool hit;
        Vector3 expected;
    };
    const Case cases[] = {
        {{3, 1, -5}, 1.5f, true, {3, 0, -5}},      // above open ground
        {{3, 1, -5}, 0.5f, false, {}},             // ... but further than the radius
        {{12, 0, -5}, 3.0f, true, {9.55f, 0, -5}},  // beyond the edge (eroded by 0.45)
        {{12, 0, -5}, 2.0f, false, {}},
        {{0, 0, 0}, 1.2f, true, {0, 0, -0.95f}},   // inside the wall: the nearer side (0.5 + 0.45)
    };
    for (const Case& k : cases) {
        NavMeshHit hit;
        const bool found = mesh->SamplePosition(k.at, hit, k.maxDistance);
        EXPECT_EQ(found, k.hit) << "at (" << k.at.x << ", " << k.at.y << ", " << k.at.z << ") within " << k.maxDistance;
        EXPECT_EQ(hit.hit, k.hit);
        if (!found || !k.hit) continue;
        EXPECT_NEAR(hit.position.x, k.expected.x, 0.1f);
        EXPECT_NEAR(hit.position.y, k.expected.y, 0.1f);
        EXPECT_NEAR(std::fabs(hit.position.z), std::fabs(k.expected.z), 0.1f);
        EXPECT_NEAR(hit.distance, Vector3::Distance(hit.position, k.at), 1e-4f);
        EXPECT_LE(hit.distance, k.maxDistance);
        EXPECT_EQ(hit.mask, 1 << kNavMeshWalkableArea);
    }
}

// ---- bake --------------------------------------------------------------------------------------------

TEST(NavMeshBake, FloorInsideClosedSolidsCarriesNoMesh) {
    // A building standing on the ground, and one sunk 10 cm into it. Their roofs are walkable; the
    // ground they cover is not, though it has more than an agent's height of clearance under the roof.
    for (float sink : {0.0f, 0.1f}) {
        NavMeshGeometry g;
        g.AddGround(-20, -20, 20, 20);
        g.AddBox({0, 1.5f - sink, 0}, {10, 3, 10});
        auto mesh = Bake(g);
        NavMeshHit hit;
        EXPECT_FALSE(mesh->SamplePosition({0, 0, 0}, hit, 1.0f)) << "sunk " << sink << ": found " << hit.position.y;
        EXPECT_TRUE(mesh->SamplePosition({0, 3 - sink, 0}, hit, 0.5f)) << "sunk " << sink;
        EXPECT_TRUE(mesh->SamplePosition({8, 0, 0}, hit, 0.5f)) << "sunk " << sink;
    }
    // Open ground under a bridge deck stays walkable.
    NavMeshGeometry bridge;
    bridge.AddGround(-20, -20, 20, 20);
    bridge.AddBox({0, 4.25f, 0}, {6, 0.5f, 30});
    auto mesh = Bake(bridge);
    NavMeshHit hit;
    EXPECT_TRUE(mesh->SamplePosition({0, 0, 0}, hit, 0.5f));
    EXPECT_TRUE(mesh->SamplePosition({0, 4.5f, 0}, hit, 0.5f));
}

TEST(NavMeshBake, ThinWallsAndNarrowStreetsKeepTheirShape) {
    // A street 2 wide between two walls is one straight corridor; a wall 0.1 thick beyond them blocks
    // like any other.
    NavMeshGeometry g;
    g.AddGround(-10, -10, 10, 10);
    g.AddBox({0, 1.5f, -1.5f}, {16, 3, 1});  // street from z = -1 to 1
    g.AddBox({0, 1.5f, 1.5f}, {16, 3, 1});
    g.AddBox({0, 1.5f, 3.25f}, {16, 3, 0.1f});  // a 0.1 thick wall 1.2 beyond, with no way through
    auto mesh = Bake(g);
    NavMeshPath street;
    ASSERT_TRUE(mesh->CalculatePath({-9, 0, 0}, {9, 0, 0}, kNavMeshAllAreas, street));
    EXPECT_EQ(street.status(), NavMeshPathStatus::PathComplete);
    EXPECT_LT(PathLength(street.corners()), 18.5f);  // straight down the street
    NavMeshPath across;
    ASSERT_TRUE(mesh->CalculatePath({0, 0, 2.6f}, {0, 0, 5}, kNavMeshAllAreas, across));
    for (size_t i = 1; i < across.corners().size(); ++i)
        EXPECT_FALSE(CrossesBoxXZ(across.corners()[i - 1], across.corners()[i], {-8, 0, 3.2f}, {8, 3, 3.3f}));
}

TEST(NavMeshBake, RejectsBadInputNamingTheProblem) {
    NavMeshGeometry good = navtest::WallMap();
    struct Case {
        const char* what;
        NavMeshGeometry geometry;
        NavMeshBuildSettings settings;
        const char* message;
    };
    NavMeshGeometry empty;
    NavMeshGeometry ragged = good;
    ragged.indices.pop_back();
    NavMeshGeometry outOfRange = good;
    outOfRange.indices[7] = 999;
    NavMeshGeometry notFinite = good;
    notFinite.vertices[2].y = NAN;
    NavMeshBuildSettings steep;
    steep.agentSlope = 90;
    NavMeshBuildSettings noCells;
    noCells.voxelSize = 0;
    NavMeshBuildSettings climbOver;
    climbOver.agentClimb = 3;
    const Case cases[] = {
        {"no triangles", empty, {}, "no triangles"},
        {"ragged indices", ragged, {}, "whole number of triangles"},
        {"index out of range", outOfRange, {}, "index 7 (triangle 2) is 999"},
        {"vertex not finite", notFinite, {}, "vertex 2"},
        {"slope of 90", good, steep, "agentSlope"},
        {"zero cell size", good, noCells, "voxelSize"},
        {"climb above height", good, climbOver, "agentClimb"},
    };
    for (const Case& k : cases) {
        try {
            NavMeshBaker::Bake(k.geometry, k.settings);
            ADD_FAILURE() << k.what << ": no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << k.what << ": " << e.what();
        }
    }
}

TEST(NavMeshBake, SameInputGivesTheSameMeshOnAnyThreadCountAndSurvivesSerialisation) {
    const NavMeshGeometry town = navtest::TownMap();
    NavMeshBakeOptions one, many;
    one.threads = 1;
    many.threads = 6;
    auto a = NavMeshBaker::Bake(town, {}, one);
    auto b = NavMeshBaker::Bake(town, {}, many);
    const auto bytes = a->Serialize();
    EXPECT_EQ(bytes, b->Serialize());
    EXPECT_GT(a->tileCount(), 100);

    std::string error;
    auto back = NavMeshData::Deserialize(bytes, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->sourceHash(), a->sourceHash());
    EXPECT_EQ(back->polygonCount(), a->polygonCount());
    NavMeshPath p1, p2;
    ASSERT_TRUE(a->CalculatePath({3, 0, 3}, {117, 0, 117}, kNavMeshAllAreas, p1));
    ASSERT_TRUE(back->CalculatePath({3, 0, 3}, {117, 0, 117}, kNavMeshAllAreas, p2));
    ASSERT_EQ(p1.corners().size(), p2.corners().size());
    for (size_t i = 0; i < p1.corners().size(); ++i) EXPECT_EQ(p1.corners()[i], p2.corners()[i]);

    // Damaged bytes are refused, never handed to Detour.
    for (size_t at : {size_t{2}, bytes.size() / 2, bytes.size() - 3}) {
        auto damaged = bytes;
        damaged[at] ^= 0x5a;
        EXPECT_FALSE(NavMeshData::Deserialize(damaged, &error)) << "byte " << at;
        EXPECT_FALSE(error.empty());
    }
    auto truncated = bytes;
    truncated.resize(bytes.size() / 3);
    EXPECT_FALSE(NavMeshData::Deserialize(truncated, &error));
}

TEST(NavMeshBake, CacheServesTheSameSourceAndRebakesDamagedFiles) {
    TempDir dir;
    const NavMeshGeometry g = navtest::WallMap();
    NavMeshBakeOptions options;
    options.cacheDir = dir.path() / "nav";  // created on demand
    NavMeshBakeReport first, second;
    auto baked = NavMeshBaker::Bake(g, {}, options, &first);
    EXPECT_FALSE(first.fromCache);
    ASSERT_TRUE(std::filesystem::exists(first.cacheFile));
    auto cached = NavMeshBaker::Bake(g, {}, options, &second);
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.cacheFile, first.cacheFile);
    EXPECT_EQ(cached->Serialize(), baked->Serialize());

    // Other settings or geometry are other files.
    NavMeshBuildSettings wider;
    wider.agentRadius = 0.5f;
    NavMeshBakeReport other;
    NavMeshBaker::Bake(g, wider, options, &other);
    EXPECT_FALSE(other.fromCache);
    EXPECT_NE(other.cacheFile, first.cacheFile);

    // A damaged file is reported, rebaked and replaced.
    {
        std::fstream f(first.cacheFile, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(first.cacheFile) / 2));
        f.put('\x7f');
    }
    NavMeshBakeReport damaged;
    auto rebaked = NavMeshBaker::Bake(g, {}, options, &damaged);
    EXPECT_FALSE(damaged.fromCache);
    EXPECT_NE(damaged.cacheNote.find("checksum"), std::string::npos) << damaged.cacheNote;
    EXPECT_EQ(rebaked->Serialize(), baked->Serialize());
    NavMeshBakeReport again;
    NavMeshBaker::Bake(g, {}, options, &again);
    EXPECT_TRUE(again.fromCache);
}

// Buried triangles (the underside of the ground slab, of a slab under it, the feet of sunk boxes)
// are left out of the rasterisation, and the mesh is byte for byte the one with every triangle.
TEST(NavMeshBake, LeavingOutBuriedTrianglesKeepsTheMesh) {
    // The ground, a slab as the maps have it, and a ceiling far under it (facing down).
    const std::vector<Vector3> ceiling = {{-10, -8, -10}, {70, -8, -10}, {70, -8, 70}, {-10, -8, 70}};
    NavMeshGeometry noFloor;
    noFloor.AddBox({30, -0.5f, 30}, {60, 1, 60});
    noFloor.AddTriangles(ceiling, {0, 1, 2, 0, 2, 3});
    NavMeshGeometry g = noFloor;
    g.AddGround(-10, -10, 70, 70, -12);  // a floor under it all: walkable, so nothing above it is buried
    navtest::SequenceOfFloats next{99};
    for (int i = 0; i < 14; ++i) {
        const float h = next(0.3f, 4);
        const Vector3 c{next(5, 55), h / 2 - next(0, 1.5f), next(5, 55)};  // some sunk into the ground
        const Vector3 size{next(1, 8), h, next(1, 8)};
        const Quaternion r = Quaternion::Euler(i % 3 == 0 ? next(0, 60) : 0, next(0, 90), 0);
        g.AddBox(c, size, r);
        noFloor.AddBox(c, size, r);
    }
    for (const NavMeshGeometry* geometry : {&noFloor, &g}) {
        NavMeshBakeOptions all;
        all.keepBuriedTriangles = true;
        NavMeshBakeReport skipping, keeping;
        auto fast = NavMeshBaker::Bake(*geometry, {}, {}, &skipping);
        auto full = NavMeshBaker::Bake(*geometry, {}, all, &keeping);
        EXPECT_EQ(keeping.skippedTriangles, 0);
        EXPECT_EQ(fast->Serialize(), full->Serialize());
        EXPECT_GT(fast->polygonCount(), 0);
        if (geometry == &noFloor)
            EXPECT_GE(skipping.skippedTriangles, 2);  // the ceiling at least
        else
            EXPECT_EQ(skipping.skippedTriangles, 0);  // the floor below is walkable: nothing is buried under it
    }
}

TEST(NavMeshBake, AShippedBakeIsUsedWhenItsKeyMatchesAndIgnoredWhenStale) {
    TempDir dir;
    const auto shipped = dir.path() / "shipped";
    const NavMeshGeometry g = navtest::WallMap();
    NavMeshBakeOptions ship;
    ship.cacheDir = shipped;  // the content build stores its bakes as the cache does
    NavMeshBakeReport made;
    auto reference = NavMeshBaker::Bake(g, {}, ship, &made);
    ASSERT_TRUE(std::filesystem::exists(made.cacheFile));

    NavMeshBakeOptions play;
    play.cacheDir = dir.path() / "cache";  // a fresh player's empty cache
    play.shippedDirs = {dir.path() / "missing", shipped};
    NavMeshBakeReport used;
    auto mesh = NavMeshBaker::Bake(g, {}, play, &used);
    EXPECT_TRUE(used.fromShipped);
    EXPECT_TRUE(used.fromCache);
    EXPECT_EQ(used.cacheFile, made.cacheFile);
    EXPECT_EQ(mesh->Serialize(), reference->Serialize());
    EXPECT_TRUE(used.cacheNote.empty()) << used.cacheNote;

    // The map changed since the content was baked: another key, baked here as before.
    NavMeshGeometry moved = navtest::WallMap();
    for (Vector3& v : moved.vertices)
        if (v.y > 0) v.x += 1;  // the wall's top shifted
    NavMeshBakeReport stale;
    auto rebaked = NavMeshBaker::Bake(moved, {}, play, &stale);
    EXPECT_FALSE(stale.fromShipped);
    EXPECT_FALSE(stale.fromCache);
    EXPECT_EQ(rebaked->Serialize(), NavMeshBaker::Bake(moved, {})->Serialize());
    // So do other settings.
    NavMeshBuildSettings wider;
    wider.agentRadius = 0.5f;
    NavMeshBakeReport other;
    NavMeshBaker::Bake(g, wider, play, &other);
    EXPECT_FALSE(other.fromShipped);

    // A damaged shipped file is named and the map baked: never a wrong mesh.
    std::filesystem::remove_all(play.cacheDir);
    {
        std::fstream f(made.cacheFile, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(static_cast<std::streamoff>(std::filesystem::file_size(made.cacheFile) / 2));
        f.put('\x7f');
    }
    NavMeshBakeReport damaged;
    auto fresh = NavMeshBaker::Bake(g, {}, play, &damaged);
    EXPECT_FALSE(damaged.fromCache);
    EXPECT_NE(damaged.cacheNote.find(made.cacheFile.string()), std::string::npos) << damaged.cacheNote;
    EXPECT_EQ(fresh->Serialize(), reference->Serialize());
}

// The settings' field list drives the cache key, the writer and the reader: every field listed
// changes the key and survives the stored form, and so would one added to the list.
TEST(NavMeshBakeSettings, EveryListedFieldIsInTheKeyAndRoundTrips) {
    const NavMeshGeometry g = navtest::WallMap();
    const NavMeshBuildSettings base;
    const std::uint64_t baseKey = NavMeshBaker::SourceHash(g, base);
    int fields = 0;
    NavMeshBuildSettings::ForEachField(base, [&](const char*, const auto&) { ++fields; });
    ASSERT_GE(fields, 8);
    for (int k = 0; k < fields; ++k) {
        NavMeshBuildSettings changed = base;
        std::string name;
        int i = 0;
        NavMeshBuildSettings::ForEachField(changed, [&](const char* n, auto& v) {
            if (i++ != k) return;
            name = n;
            v = static_cast<std::decay_t<decltype(v)>>(v * 1.1 + (std::is_integral_v<std::decay_t<decltype(v)>> ? 1 : 0.01));
        });
        SCOPED_TRACE(name);
        ASSERT_EQ(changed.Problem(), "");
        EXPECT_NE(NavMeshBaker::SourceHash(g, changed), baseKey);
        std::string error;
        auto back = NavMeshData::Deserialize(NavMeshBaker::Bake(g, changed)->Serialize(), &error);
        ASSERT_TRUE(back) << error;
        std::vector<std::uint8_t> want, got;
        SettingsBytes(changed, want);
        SettingsBytes(back->settings(), got);
        EXPECT_EQ(got, want);
    }
}

namespace {
// The shipped settings with one more field, listed as a new field would be.
struct SettingsWithExtra : NavMeshBuildSettings {
    float extra = 1.5f;
    int extraCount = 3;
    template <class Self, class Visit>
    static void ForEachField(Self& s, Visit&& visit) {
        NavMeshBuildSettings::ForEachField(s, visit);
        visit("extra", s.extra);
        visit("extraCount", s.extraCount);
    }
};
}  // namespace

TEST(NavMeshBakeSettings, AFieldAddedToTheListChangesTheStoredFormAndReadsBack) {
    SettingsWithExtra a, b;
    b.extra = 2.5f;
    std::vector<std::uint8_t> plain, bytesA, bytesB;
    SettingsBytes(NavMeshBuildSettings{}, plain);
    SettingsBytes(a, bytesA);
    SettingsBytes(b, bytesB);
    EXPECT_EQ(bytesA.size(), plain.size() + 8);  // 32-bit on every machine
    EXPECT_NE(bytesA, bytesB);                   // so the key hashed from them differs too
    SettingsWithExtra read;
    read.extra = 0;
    read.extraCount = 0;
    read.agentRadius = 9;
    size_t pos = 0;
    ASSERT_TRUE(ReadSettingsBytes(std::span<const std::uint8_t>(bytesB), pos, read));
    EXPECT_EQ(pos, bytesB.size());
    EXPECT_EQ(read.extra, 2.5f);
    EXPECT_EQ(read.extraCount, 3);
    EXPECT_EQ(read.agentRadius, a.agentRadius);
    // Bytes that end inside the list do not read.
    pos = 0;
    EXPECT_FALSE(ReadSettingsBytes(std::span<const std::uint8_t>(bytesB).first(plain.size()), pos, read));
}

TEST(NavMeshBake, AnUnwritableCacheDirectoryIsReportedAndTheBakedMeshKept) {
    TempDir dir;
    std::filesystem::create_directories(dir.path());
    const auto blocker = dir.path() / "file";
    std::ofstream(blocker) << "not a directory";
    NavMeshBakeOptions options;
    options.cacheDir = blocker / "nav";
    NavMeshBakeReport report;
    auto mesh = NavMeshBaker::Bake(navtest::WallMap(), {}, options, &report);
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->Serialize(), NavMeshBaker::Bake(navtest::WallMap(), {})->Serialize());
    EXPECT_FALSE(report.fromCache);
    EXPECT_NE(report.cacheNote.find(options.cacheDir.string()), std::string::npos) << report.cacheNote;
}

TEST(NavMeshBake, AGeometryWiderThanTheCellLimitIsRefusedNotLoopedOver) {
    // A ground of 1e6 units a side (a map scale gone wrong): far more cells than Recast's ints hold.
    for (float half : {1e6f, 1e4f}) {
        SCOPED_TRACE(half);
        NavMeshGeometry g;
        g.vertices = {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}};
        g.indices = {0, 2, 1, 0, 3, 2};
        EXPECT_NE(NavMeshBaker::SizeProblem(g, {}), "");
        try {
            NavMeshBaker::Bake(g, {});
            ADD_FAILURE() << "baked";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("cells a mesh may have"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(NavMeshBaker::SizeProblem(navtest::WallMap(), {}), "");
}
