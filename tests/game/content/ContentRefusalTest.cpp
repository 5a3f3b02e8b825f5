// Shipped content with one mistake made in it: the game refuses it at load, naming file, place and
// problem, or plays on with a warning where it can.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "gameutils/HLManager.h"
#include "platform/assets/AssetReader.h"
#include "platform/physics/Rigidbody.h"
#include "platform/core/ReflectionCodecs.h"
#include "tests/game/GameFixture.h"

namespace fs = std::filesystem;
using namespace platform;
using game_test::GameFixture;

namespace {

using Edit = std::function<void(Json&)>;

// Each test spoils a private copy of the assets with Change and starts the game on it with Boot. A
// test that goes through several cases must first undo the mistake before, either by writing the
// file's old text back or by stopping the engine and making a new copy.
class ContentRefusalTest : public GameFixture {
protected:
    // A copy of the shipped assets to change.
    fs::path Copy() {
        fs::path to = dir / "assets";
        // The source path is relative, so the tests must run from the directory that holds assets.
        // Without an overwrite option the copy throws on files that already exist, which is why a
        // loop removes the old copy before it calls Copy again.
        fs::copy("assets", to, fs::copy_options::recursive);
        return to;
    }
    static void Change(const fs::path& file, const Edit& edit) {
        Json doc = AssetReader::ParseFile(file.string());
        // The file has been parsed in full and the edit is done before the stream below truncates
        // it, so an edit that throws, as Child can, leaves the file as it was.
        edit(doc);
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // Boot reads the file.
        std::ofstream(file) << doc.dump(1);
    }
    // Boots the game on `assets`; the refusal, or nothing when the game starts.
    std::optional<AssetError> Boot(const fs::path& assets) {
        // The three frames are inside the try as well, so a refusal counts whether it comes from
        // the engine's start, the scene load or the first frames. Other exceptions pass through
        // and fail the test.
        try {
            StartEngine(assets.string());
            SceneLoader::Load("Scenes/Game");
            Frames(3);
            return std::nullopt;
        } catch (const AssetError& e) {
            return e;
        }
    }
    // Returns a reference, so an assignment through it changes the document itself. It relies on
    // the Map component being the first one on the map's root, as the expected places with
    // components[0] (Map) do.
    static Json& MapFields(Json& map) { return map["components"][0]["fields"]; }
    static Json& Child(Json& o, const std::string& name) {
        for (Json& c : o["children"])
            if (c["name"] == name) return c;
        // Throwing makes a renamed child show up as a failed test with its name, where a silent
        // miss would boot unspoilt assets. Only direct children are searched.
        throw std::runtime_error("no child " + name);
    }
};

// The place must match in full once it is appended to the Map component's path, while the problem
// need only occur somewhere in the message.
struct MapCase {
    const char* name;
    Edit edit;
    const char* place;  // after Map0's Map component
    const char* problem;
};

}  // namespace

TEST_F(ContentRefusalTest, MapMistakesAreRefusedByFieldAtLoad) {
    // The values are picked to hit different checks. 1e39 is above the largest float, about
    // 3.4e38, so it fails as out of range, while 1e30 fits a float and fails the 0 to 50 limit.
    // 1LL << 33 is 8589934592, above the largest int, and 201 is the first amount over the limit
    // of 200.
    const MapCase cases[] = {
        {"negative amount", [](Json& m) { MapFields(m)["aIAmount"] = -1; }, ".aIAmount", "-1 is negative"},
        {"too many cops", [](Json& m) { MapFields(m)["copAmount"] = 100000; }, ".copAmount", "above the limit of 200"},
        {"just too many", [](Json& m) { MapFields(m)["stationaryAmount"] = 201; }, ".stationaryAmount", "above the limit"},
        {"range beyond floats", [](Json& m) { MapFields(m)["stationaryRange"] = 1e39; }, ".stationaryRange", "out of range"},
        {"huge range", [](Json& m) { MapFields(m)["stationaryRange"] = 1e30; }, ".stationaryRange", "outside 0 to 50"},
        {"negative range", [](Json& m) { MapFields(m)["stationaryRange"] = -2; }, ".stationaryRange", "outside 0 to 50"},
        {"amount beyond int", [](Json& m) { MapFields(m)["copAmount"] = 1LL << 33; }, ".copAmount", "out of range"},
        {"no spots for cops", [](Json& m) { Child(m, "CopSpots")["children"] = Json::array(); }, ".copSpots",
         "has no children but copAmount is 2"},
        {"path without points",
         [](Json& m) { Child(m, "AISpots")["children"][0]["children"] = Json::array(); }, ".aISpots",
         "has no points to walk"},
    };
    fs::path assets = Copy();
    const fs::path map0 = assets / "Maps" / "Map0.json";
    // The text is kept in memory because Change overwrites the file on disk.
    const std::string shipped = [&] {
        std::ifstream in(map0);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the shipped map back first, so that each case holds just its own mistake and not
        // those of the cases before it.
        std::ofstream(map0) << shipped;
        Change(map0, c.edit);
        auto e = Boot(assets);
        ASSERT_TRUE(e) << "accepted";
        EXPECT_EQ(e->file, map0.string());
        EXPECT_EQ(e->place, std::string(".components[0] (Map).fields") + c.place);
        EXPECT_NE(e->problem.find(c.problem), std::string::npos) << e->problem;
    }
}

TEST_F(ContentRefusalTest, AGroundScaledToNothingOrBeyondTheNavigationLimitIsRefused) {
    struct Case {
        Json scale;
        const char* place;
        const char* problem;
    };
    // Three sizes, three checks, three places. A height of 0 is refused at the collider. 10000 is
    // still within the scale limit, so it gets as far as the navigation mesh and is refused there.
    // 1e6 already fails the scale limit.
    const Case cases[] = {
        {{42, 0, 42}, ".children[0] (Ground).components[0] (BoxCollider).fields", "needs a size along every axis"},
        {{10000, 1, 10000}, ".components[0] (Map).fields", "navigation mesh cannot be baked"},
        {{1e6, 1, 1e6}, ".children[0] (Ground).scale", "a scale beyond +-10000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale.dump());
        // The engine running on the old copy is stopped before its files are deleted. On the first
        // pass there is no copy yet, and remove_all then does nothing.
        StopEngine();
        fs::remove_all(dir / "assets");
        fs::path assets = Copy();
        // A fresh start plays Map0, so a mistake in Map2 also shows that the load checks maps
        // beyond the one being played.
        Change(assets / "Maps" / "Map2.json", [&](Json& m) { Child(m, "Ground")["scale"] = c.scale; });
        auto e = Boot(assets);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->file, (assets / "Maps" / "Map2.json").string());
        // Among the problems listed (a ground of no size also leaves the spots with nothing underfoot).
        const std::string prefix = e->file + ": at " + c.place + ": ";
        // The message is searched line by line. A line counts only if it starts with the prefix
        // and contains the problem too, so a place from one line cannot pair up with a problem
        // from another.
        bool listed = false;
        std::istringstream lines(e->what());
        for (std::string line; std::getline(lines, line);)
            listed = listed || (line.rfind(prefix, 0) == 0 && line.find(c.problem) != std::string::npos);
        EXPECT_TRUE(listed) << e->what();
    }
}

TEST_F(ContentRefusalTest, SpotsWithNoGroundUnderThemAreRefused) {
    fs::path assets = Copy();
    // The ground of Map1 lifted far above the spots: every figure would fall, and no level would end.
    Change(assets / "Maps" / "Map1.json", [](Json& m) { Child(m, "Ground")["position"] = {0, 1000, 0}; });
    auto e = Boot(assets);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->place, ".components[0] (Map).fields.playerPos");
    // The match stops at the bracket and goes on after it below, which leaves the coordinates out,
    // so moving the spot in the shipped map does not break the test.
    EXPECT_EQ(e->problem.rfind("Map1/PlayerPos at (", 0), 0u) << e->problem;
    EXPECT_NE(e->problem.find(") has no ground under it within 5 units"), std::string::npos) << e->problem;
    // The error's own place is that of the player's spot; the full text must list the cop spots as
    // well, so one load reports more than the first problem.
    EXPECT_NE(std::string(e->what()).find(".fields.copSpots: Map1/CopSpots/"), std::string::npos) << e->what();
}

TEST_F(ContentRefusalTest, AFigurePartPlacedBeyondTheWorldIsRefused) {
    // Joint anchors and collider centres so far out that the ragdoll's solver ends in NaN bodies.
    struct Case {
        const char* field;
        Json value;
    };
    const Case cases[] = {{"connectedAnchor", {0, 0, -1e30}}, {"anchor", {0, 0, 1e9}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        StopEngine();
        fs::remove_all(dir / "assets");
        fs::path assets = Copy();
        std::string place;
        Change(assets / "Prefabs" / "Civilian.json", [&](Json& figure) {
            // Searches depth first, an object's own components before its children, and spoils the
            // first joint it meets. The path grows with each level: a joint that is component 2 of
            // a first child named Hips would give .children[0] (Hips).components[2]
            // (CharacterJoint).fields.anchor. It is a std::function because the lambda calls
            // itself.
            std::function<bool(Json&, std::string)> find = [&](Json& o, std::string at) {
                for (size_t i = 0; o.contains("components") && i < o["components"].size(); ++i)
                    if (o["components"][i]["type"] == "CharacterJoint") {
                        o["components"][i]["fields"][c.field] = c.value;
                        place = at + ".components[" + std::to_string(i) + "] (CharacterJoint).fields." + c.field;
                        return true;
                    }
                for (size_t i = 0; o.contains("children") && i < o["children"].size(); ++i)
                    if (find(o["children"][i], at + ".children[" + std::to_string(i) + "] (" +
                                                   o["children"][i]["name"].get<std::string>() + ")"))
                        return true;
                return false;
            };
            // A figure with no joint would be written back unspoilt, so this reports the real
            // cause.
            ASSERT_TRUE(find(figure, ""));
        });
        auto e = Boot(assets);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->place, place);
        EXPECT_NE(e->problem.find("beyond +-10000"), std::string::npos) << e->problem;
    }
}

TEST_F(ContentRefusalTest, AnAgentSettingTheCrowdWouldThrowOnIsRefusedAtLoad) {
    fs::path assets = Copy();
    std::string place;
    Change(assets / "Prefabs" / "Cop.json", [&](Json& cop) {
        for (size_t i = 0; i < cop["components"].size(); ++i)
            if (cop["components"][i]["type"] == "NavMeshAgent") {
                cop["components"][i]["fields"]["angularSpeed"] = -1e30;
                // The place ends at the fields as a whole, without a field name; the setting is
                // named in the problem text, which is checked for it below.
                place = ".components[" + std::to_string(i) + "] (NavMeshAgent).fields";
            }
    });
    ASSERT_FALSE(place.empty());
    auto e = Boot(assets);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->place, place);
    EXPECT_NE(e->problem.find("angularSpeed"), std::string::npos) << e->problem;
    EXPECT_NE(e->problem.find("must be >= 0"), std::string::npos) << e->problem;
}

TEST_F(ContentRefusalTest, ASceneWithoutOneOfTheFiveServicesIsRefused) {
    for (const char* service : {"Game", "DataManager", "ResourcesManager", "Player", "Cam"}) {
        SCOPED_TRACE(service);
        StopEngine();
        fs::remove_all(dir / "assets");
        fs::path assets = Copy();
        Change(assets / "Scenes" / "Game.json", [&](Json& scene) {
            Json& roots = scene["roots"];
            for (size_t i = 0; i < roots.size(); ++i)
                if (roots[i]["name"] == service) roots.erase(i);
        });
        auto e = Boot(assets);
        ASSERT_TRUE(e) << "accepted";
        EXPECT_EQ(e->file, (assets / "Scenes" / "Game.json").string());
        // The bracket after the name ends the match there, so the message must name exactly the
        // service that was taken out.
        EXPECT_NE(e->problem.find(std::string("no ") + service + " ("), std::string::npos) << e->problem;
    }
}

TEST_F(ContentRefusalTest, AScreensWayOutOrTheJoystickSwitchedOffIsRefused) {
    for (const char* button : {"bNext", "bRetry", "Joystick"}) {
        SCOPED_TRACE(button);
        StopEngine();
        fs::remove_all(dir / "assets");
        fs::path assets = Copy();
        Change(assets / "Scenes" / "Game.json", [&](Json& scene) {
            // Walks the whole tree below a root and switches off each object with that name,
            // however deep it sits.
            std::function<void(Json&)> off = [&](Json& o) {
                if (o.contains("name") && o["name"] == button) o["active"] = false;
                if (o.contains("children"))
                    for (Json& c : o["children"]) off(c);
            };
            for (Json& r : scene["roots"]) off(r);
        });
        auto e = Boot(assets);
        ASSERT_TRUE(e) << "accepted";
        // For the two buttons the place ends in a field of the same name; for the joystick only
        // the problem is checked.
        if (std::string(button) != "Joystick") {
            EXPECT_NE(e->place.find(std::string(".fields.") + button), std::string::npos) << e->place;
        }
        EXPECT_NE(e->problem.find("is inactive and nothing turns it on"), std::string::npos) << e->problem;
    }
}

TEST_F(ContentRefusalTest, AGameWithoutItsFirstMapIsRefused) {
    fs::path assets = Copy();
    // Maps are loaded from Map0 up to the first gap, so without Map0 none is found, though later
    // maps are still on disk.
    fs::remove(assets / "Maps" / "Map0.json");
    auto e = Boot(assets);
    ASSERT_TRUE(e);
    EXPECT_NE(e->problem.find("no first map"), std::string::npos) << e->problem;
}

TEST_F(ContentRefusalTest, ASecondRootManagerRemovesItselfAndTheGamePlays) {
    fs::path assets = Copy();
    Change(assets / "Scenes" / "Game.json", [](Json& scene) {
        Json& roots = scene["roots"];
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i]["name"] == "HLManager") {
                roots.push_back(roots[i]);
                // Without this break the loop would reach the appended copy, which has the same
                // name, and go on appending for ever.
                break;
            }
    });
    ASSERT_FALSE(Boot(assets));
    int managers = 0;
    for (GameObject* r : engine->scene().GetRootGameObjects()) managers += r->name == "HLManager";
    EXPECT_EQ(managers, 1);
    ASSERT_TRUE(Hollin::HLBehaviour::GAME);
    EXPECT_EQ(Hollin::HLBehaviour::GAME->state(), Hollin::Game::States::Home);
    // A count of 1 shows that the surplus manager did not record a second launch before it went.
    EXPECT_EQ(PlayerPrefs::GetInt(Hollin::GameUtils::HLManager::PLAYER_LAUNCH_COUNT, 0), 1);
}

TEST_F(ContentRefusalTest, CurvesForBonesAFigureLacksAreWarnedOfOnceAndThePlayGoesOn) {
    fs::path assets = Copy();
    Change(assets / "Animations" / "Run.json", [](Json& clip) { clip["fields"]["rotationCurves"][0]["path"] = "Hips/Tail"; });
    ASSERT_FALSE(Boot(assets));
    int warnings = 0;
    for (const auto& l : log.Warnings()) warnings += l.text.find("animates \"Hips/Tail\"") != std::string::npos;
    // The count goes by template and not by figure, so it stays at 2 however many copies the map
    // places.
    EXPECT_EQ(warnings, 2) << "once for each figure template that plays the clip";
}

// A level without cops is no mistake the game refuses: it loads with a warning, plays, and is won when
// the cops are next counted, which the removal of a dead zombie's body does.
TEST_F(ContentRefusalTest, AMapWithoutCopsPlaysAndIsWonOnceAZombieHasDied) {
    fs::path assets = Copy();
    Change(assets / "Maps" / "Map0.json", [](Json& m) { MapFields(m)["copAmount"] = 0; });
    ASSERT_FALSE(Boot(assets));
    bool warned = false;
    for (const auto& l : log.Warnings()) warned = warned || l.text.find("won only once a zombie has died") != std::string::npos;
    EXPECT_TRUE(warned);
    using Hollin::Game;
    using Hollin::HLBehaviour;
    Hollin::Map* map = HLBehaviour::GAME->map();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->cops().empty());
    HLBehaviour::GAME->SetState(Game::States::Playing);
    // The leader bites a civilian set beside it; the civilian rises as a follower.
    Hollin::Controller* leader = HLBehaviour::PLAYER->GetLeader();
    // Takes the first controller directly under trash. The map has no cops, as checked above, so
    // none can be picked by mistake.
    Hollin::Controller* civilian = nullptr;
    for (Transform* t : HLBehaviour::GAME->trash->children())
        if (auto* c = t->GetComponent<Hollin::Controller>(); c && !civilian) civilian = c;
    ASSERT_TRUE(leader && civilian);
    const Vector3 beside = leader->transform()->position() + Vector3{1.0f, 0, 0};
    // Body and transform get the same position, so that they agree when the next frame runs.
    civilian->GetComponent<Rigidbody>()->SetPosition(beside);
    civilian->transform()->SetPosition(beside);
    // Waits for the bite and the rising for at most 600 frames, 12 s at 0.02 s a frame, and stops
    // as soon as the civilian has turned.
    for (int i = 0; i < 600 && !civilian->isZombie; ++i) Frames(1);
    ASSERT_TRUE(civilian->isZombie);
    // Another 12 s of play show that having no cops does not win the level by itself.
    Frames(600);
    EXPECT_EQ(HLBehaviour::GAME->state(), Game::States::Playing) << "no cop was ever counted yet";
    // The follower dies (as debris would kill it): its body goes 3 s later, the count finds no cop.
    Frames(110);  // past its first 2 s as a zombie
    civilian->Die(nullptr);
    ASSERT_FALSE(civilian->isAlive);
    // 150 frames are 3 s after the death, and the level is still being played. The 110 frames that
    // follow lead to 5.2 s, by when the body has gone and the count has brought the win.
    Frames(150);
    EXPECT_EQ(HLBehaviour::GAME->state(), Game::States::Playing);
    Frames(110);
    EXPECT_EQ(HLBehaviour::GAME->state(), Game::States::Win);
}
