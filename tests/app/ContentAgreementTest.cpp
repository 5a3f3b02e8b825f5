// The content check and the game on the same broken copy of the shipped content: what the check
// refuses, the game refuses too, both naming the file; neither stops, hangs or leaves anything behind.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "platform/core/Reflection.h"
#include "tests/support/TestSupport.h"
#include "platform/core/ReflectionCodecs.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace fs = std::filesystem;
using platform::Json;

namespace {

// `code` is the exit code, or 1000 plus the signal's number if a signal ended the program. Exit
// codes end at 255, so the two ranges cannot meet.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Everything a test makes lies in its one temporary folder: the copy of the content, the game's
// data, the scratch folder and the captured output. All runs of a test share the same two output
// files, so a run has to be finished before the next is started.
class ContentAgreementTest : public ::testing::Test {
protected:
    // The scratch folder must exist before a program is started with TMPDIR set to it, and the
    // tests look into it with is_empty, which throws on a path that does not exist.
    void SetUp() override { fs::create_directories(tmp); }

    // Runs the program with `args`, its temporary folder being `tmp` (the check's scratch goes there).
    Outcome Horde(std::vector<std::string> args) { return Finish(Start(std::move(args))); }
    // Starts the program without waiting, so that a test can send it a signal while it runs. The
    // process id has to go to Finish, which waits for the process and collects its result.
    pid_t Start(std::vector<std::string> args) {
        std::vector<std::string> env = {"TMPDIR=" + tmp.string()};
        // The test's own TMPDIR is left out of the copied environment; otherwise the variable
        // would stand there twice and the program might read the wrong one. rfind with position 0
        // tests only the start of the entry.
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("TMPDIR=", 0) != 0) env.emplace_back(*e);
        pid_t pid = test_support::SpawnProgram(HORDE_BINARY, std::move(args), dir / "", std::move(env));
        EXPECT_NE(pid, 0);
        return pid;
    }
    // Blocks until the program ends, with no time limit of its own. The output files are read
    // after that, when they are complete.
    Outcome Finish(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        Outcome r;
        // A program killed by SIGKILL, signal 9, gives 1009 here.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        r.out = test_support::ReadBytes(dir / "stdout.txt");
        r.err = test_support::ReadBytes(dir / "stderr.txt");
        return r;
    }

    // A fresh copy of the shipped content.
    fs::path Copy() {
        // Clearing the folder first undoes the last case's damage, and fs::copy would fail on
        // files already there. remove_all deletes a symbolic link itself, not what it points to,
        // so a link to a device is harmless here. "assets" is relative, so the tests must run from
        // the folder that holds it.
        fs::remove_all(dir / "assets");
        fs::copy("assets", dir / "assets", fs::copy_options::recursive);
        return dir / "assets";
    }
    // The file must hold valid JSON, since the parse throws otherwise. Damage that a Json value
    // cannot express, such as a key given twice, has to be written as text instead.
    static void Edit(const fs::path& file, const std::function<void(Json&)>& change) {
        Json doc = Json::parse(test_support::ReadBytes(file));
        change(doc);
        test_support::WriteBytes(file, doc.dump());
    }
    // The first component of `type` in the object tree `o`.
    static Json* FindComponent(Json& o, const std::string& type) {
        // An object's own components come before those of its children, so the search goes depth
        // first and a parent wins over its descendants. The pointer leads into `o`, so a change
        // through it changes the document.
        if (o.contains("components"))
            for (Json& c : o["components"])
                if (c["type"] == type) return &c;
        // A scene lists its top objects under "roots" and an object its own under "children";
        // trying both lets one walk serve scenes, maps and prefabs.
        for (const char* list : {"roots", "children"})
            if (o.contains(list))
                for (Json& child : o[list])
                    if (Json* found = FindComponent(child, type)) return found;
        // Most callers use the result without a test for null, so the file they edit must contain
        // such a component.
        return nullptr;
    }
    // Whether `text` has a line that starts with `prefix` and names both `file` and `problem`.
    static bool HasLine(const std::string& text, const std::string& prefix, const std::string& file, const std::string& problem) {
        std::istringstream lines(text);
        // All three parts must stand on the same line: a file named on one line and the problem on
        // another do not count.
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(prefix, 0) == 0 && line.find(file) != std::string::npos && line.find(problem) != std::string::npos)
                return true;
        return false;
    }
    static Json* FindObject(Json& o, const std::string& name) {
        // An object without a name reads as "" here instead of throwing. The object itself is
        // tested before its children, as in FindComponent.
        if (o.value("name", "") == name) return &o;
        for (const char* list : {"roots", "children"})
            if (o.contains(list))
                for (Json& child : o[list])
                    if (Json* found = FindObject(child, name)) return found;
        return nullptr;
    }
    // Finds an entry in the prefab list of the scene's ResourcesManager. It returns a reference
    // into `scene`, so that a case can rename the entry or point it elsewhere.
    static Json& Prefab(Json& scene, const std::string& name) {
        for (Json& p : FindComponent(scene, "ResourcesManager")->at("fields")["prefabs"])
            if (p["name"] == name) return p;
        // Throwing ends the test with the prefab's name in the message, where a case that changed
        // nothing would be harder to explain.
        throw std::runtime_error("no prefab " + name);
    }

    // The cases are filled in by position, so the order of the fields matters. `gameReadsIt` comes
    // last with a default, so that most cases can leave it out.
    struct Case {
        const char* name;
        const char* file;  // the file both must name, below the content folder
        std::function<void(const fs::path& assets)> mutate;
        const char* problem;     // in the check's line and in the game's refusal
        bool gameReadsIt = true;  // false: a file the headless game never opens (pictures, the font)
    };

    // Each case: the check refuses the copy naming the file and the problem; the game refuses it
    // too (exit 1, naming the file) or, for a file it never reads headless, plays without an error.
    void Agree(const std::vector<Case>& cases) {
        // Each case gets its own copy, so its damage is the only one the two programs see. The
        // EXPECT checks let the later cases run after a failure, and the trace names the case that
        // failed.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const fs::path assets = Copy();
            c.mutate(assets);
            // The full path is looked for in the output, so both programs must print it as it was
            // passed to them.
            const std::string file = (assets / c.file).string();
            Outcome check = Horde({"--check-assets", assets.string()});
            EXPECT_EQ(check.code, 1) << check.out;
            // The check reports on standard output with "error: ", the game on standard error with
            // "[E] ".
            EXPECT_TRUE(HasLine(check.out, "error: ", file, c.problem)) << check.out;
            const std::string data = dir / "data";
            // The game starts with no saved data, so nothing stored in an earlier case can affect
            // this one.
            fs::remove_all(data);
            // The frame limit ends the run by itself when the game accepts the content.
            Outcome game = Horde({"--headless", "--frames", "5", "--data-dir", data, "--assets", assets.string()});
            if (c.gameReadsIt) {
                EXPECT_EQ(game.code, 1) << game.err;
                EXPECT_TRUE(HasLine(game.err, "[E] ", file, c.problem)) << game.err;
            } else {
                // The check has refused this copy, but the game must play its five frames and log
                // no error.
                EXPECT_EQ(game.code, 0) << game.err;
                EXPECT_EQ(game.err.find("[E]"), std::string::npos) << game.err;
            }
        }
        // Every check cleaned its scratch folder away.
        EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
    }

    test_support::TempDir dir;
    // Declared after `dir` because members are initialized in the order of their declaration and
    // this one is built from `dir`.
    fs::path tmp = dir / "tmp";
};

}  // namespace

TEST_F(ContentAgreementTest, FilesThatAreNoFilesOrLeaveTheFolderAreRefusedByBothByName) {
    Agree({
        {"a link to itself", "Prefabs/Cop.json",
         [](const fs::path& a) {
             // The file must go first, since a link cannot be created over it. The target is
             // relative to the link's own folder, so the link names itself.
             fs::remove(a / "Prefabs/Cop.json");
             fs::create_symlink("Cop.json", a / "Prefabs/Cop.json");
         },
         "a symbolic link that loops"},
        {"a FIFO for a sound", "Sounds/Effects/GunShot.wav",
         [](const fs::path& a) {
             fs::remove(a / "Sounds/Effects/GunShot.wav");
             // Opening a FIFO for reading normally waits for a writer, and there is none here: a
             // program that opened it before looking at its kind would hang. ASSERT_EQ needs a
             // function that returns void, as this lambda does, and a failure leaves the lambda
             // alone.
             ASSERT_EQ(mkfifo((a / "Sounds/Effects/GunShot.wav").c_str(), 0644), 0);
         },
         "is a FIFO, not a file"},
        {"a folder for a sound", "Sounds/Musics/Theme.wav",
         [](const fs::path& a) {
             fs::remove(a / "Sounds/Musics/Theme.wav");
             fs::create_directory(a / "Sounds/Musics/Theme.wav");
         },
         "is a folder, not a file"},
        {"a sound linked to a device", "Sounds/Effects/GunShot.wav",
         [](const fs::path& a) {
             fs::remove(a / "Sounds/Effects/GunShot.wav");
             // /dev/zero never comes to an end, so reading it whole would not finish. The expected
             // message names the kind of the link's target, not the link.
             fs::create_symlink("/dev/zero", a / "Sounds/Effects/GunShot.wav");
         },
         "is a character device, not a file"},
        {"a reference out of the folder", "Maps/Map0.json",
         [](const fs::path& a) {
             // The copy is itself named "assets", so this path leaves the folder and comes back to
             // the Cop prefab in it. It is refused for the way it is written, not because nothing
             // is there.
             Edit(a / "Maps/Map0.json", [](Json& map) { map["children"].push_back({{"template", "../assets/Prefabs/Cop"}}); });
         },
         "the template \"../assets/Prefabs/Cop\" is outside the asset folder"},
        {"an absolute reference", "Scenes/Game.json",
         [](const fs::path& a) {
             // The path leads to the copy's own Bullet prefab, inside the folder, and is still
             // refused because it is absolute.
             Edit(a / "Scenes/Game.json",
                  [&](Json& scene) { Prefab(scene, "Bullet")["element"] = {{"asset", (a / "Prefabs/Bullet").string()}}; });
         },
         "is outside the asset folder"},
        {"bytes after a NUL", "Prefabs/Cop.json",
         [](const fs::path& a) {
             // The length 9 counts the NUL and the eight characters after it. Without it the
             // string would end at the NUL and nothing would be added to the file.
             test_support::WriteBytes(a / "Prefabs/Cop.json",
                                      test_support::ReadBytes(a / "Prefabs/Cop.json") + std::string("\0{\"x\": 1}", 9));
         },
         "a NUL byte"},
        {"a key given twice", "Prefabs/Bullet.json",
         [](const fs::path& a) {
             std::string text = test_support::ReadBytes(a / "Prefabs/Bullet.json");
             // Inserted as text directly after the opening brace, because a Json object holds a
             // key just once and Edit could not write it twice.
             text.insert(text.find('{') + 1, "\"name\": \"Other\", ");
             test_support::WriteBytes(a / "Prefabs/Bullet.json", text);
         },
         "the key \"name\" is given twice in one object"},
        {"a name longer than the file system allows", "Scenes/Game.json",
         [](const fs::path& a) {
             // "Prefabs/" has 8 characters and the name 300, which gives the 308 in the message.
             // Linux file systems commonly allow 255 bytes for one name.
             Edit(a / "Scenes/Game.json",
                  [](Json& scene) { Prefab(scene, "Bullet")["element"] = {{"asset", "Prefabs/" + std::string(300, 'x')}}; });
         },
         "(308 characters)"},
        {"a map that is a material", "Maps/Map2.json",
         [](const fs::path& a) { fs::copy_file(a / "Materials/Crate.json", a / "Maps/Map2.json", fs::copy_options::overwrite_existing); },
         "not a map template"},
        {"a map that is a scene", "Maps/Map2.json",
         [](const fs::path& a) { fs::copy_file(a / "Scenes/Game.json", a / "Maps/Map2.json", fs::copy_options::overwrite_existing); },
         "not a map template"},
    });
}

// The file in a case is the one the messages must name, which need not be the one changed:
// emptying the components of Prefabs/Bullet.json is reported against Scenes/Game.json.
TEST_F(ContentAgreementTest, WhatTheGameWouldRefuseOrLeaveOutAtPlayIsRefusedByBothAtLoad) {
    Agree({
        {"a blast of negative radius", "Maps/Map0.json",
         [](const fs::path& a) {
             Edit(a / "Maps/Map0.json", [](Json& map) {
                 // The blast is inactive, so its radius has to be checked while loading and not
                 // when the object first becomes active.
                 Json blast = {{"name", "Blast"}, {"active", false},
                               {"components", {{{"type", "ExplosionEvent"}, {"fields", {{"radius", -1}}}}}}};
                 map["children"].push_back(blast);
             });
         },
         "a blast's radius must be 0 or more"},
        {"a box of negative size", "Maps/Map0.json",
         [](const fs::path& a) {
             // This changes the first box collider the walk meets, whichever object in the map
             // carries it.
             Edit(a / "Maps/Map0.json", [](Json& map) { (*FindComponent(map, "BoxCollider"))["fields"]["size"] = {-1, 1, 1}; });
         },
         "not simulated: box size must be finite and >= 0"},
        {"a negative drag", "Prefabs/Cop.json",
         [](const fs::path& a) {
             Edit(a / "Prefabs/Cop.json", [](Json& cop) { (*FindComponent(cop, "Rigidbody"))["fields"]["drag"] = -1; });
         },
         "not simulated: drag must be finite and >= 0"},
        {"a capsule of negative radius", "Prefabs/Civilian.json",
         [](const fs::path& a) {
             Edit(a / "Prefabs/Civilian.json",
                  [](Json& civilian) { (*FindComponent(civilian, "CapsuleCollider"))["fields"]["radius"] = -0.5; });
         },
         "not simulated: capsule radius must be finite and >= 0"},
        {"the joystick removed", "Scenes/Game.json",
         [](const fs::path& a) {
             Edit(a / "Scenes/Game.json", [](Json& scene) {
                 Json& ui = *FindObject(scene, "UI");
                 // The size is read again on each round because erasing shortens the list. The
                 // rest of the UI stays, so the joystick is the one thing taken away.
                 for (size_t i = 0; i < ui["children"].size(); ++i)
                     if (ui["children"][i]["name"] == "Joystick") ui["children"].erase(i);
             });
         },
         "no JoystickSetter"},
        {"the bullet's entry renamed", "Scenes/Game.json",
         [](const fs::path& a) { Edit(a / "Scenes/Game.json", [](Json& scene) { Prefab(scene, "Bullet")["name"] = "Bullets"; }); },
         "no ResourcesManager.prefabs \"Bullet\""},
        {"a bullet with no components", "Scenes/Game.json",
         [](const fs::path& a) { Edit(a / "Prefabs/Bullet.json", [](Json& bullet) { bullet["components"] = Json::array(); }); },
         "its root needs a Bullet and a Rigidbody"},
        {"an animator starting in no state", "Prefabs/Civilian.json",
         [](const fs::path& a) {
             // The state's name is the only thing changed; the animator keeps its other fields.
             Edit(a / "Prefabs/Civilian.json", [](Json& civilian) { (*FindComponent(civilian, "Animator"))["fields"]["defaultState"] = "Nowhere"; });
         },
         "no state named \"Nowhere\""},
        {"an effect of negative lifetime", "Prefabs/DeathEffectCop.json",
         [](const fs::path& a) {
             Edit(a / "Prefabs/DeathEffectCop.json",
                  [](Json& effect) { (*FindComponent(effect, "ParticleSystem"))["fields"]["startLifetime"] = -0.6; });
         },
         "startLifetime: must be > 0"},
        {"a faded wall with no mesh renderer", "Maps/Map3.json",
         [](const fs::path& a) {
             Edit(a / "Maps/Map3.json", [](Json& map) {
                 // A reference, not a copy, so that erasing the renderer changes the map itself.
                 // The wall keeps its other components.
                 Json& components = (*FindObject(map, "Wall10"))["components"];
                 for (size_t i = 0; i < components.size(); ++i)
                     if (components[i]["type"] == "MeshRenderer") components.erase(i);
             });
         },
         "has no mesh renderer"},
        {"a picture missing", "Textures/Bricks.png",
         [](const fs::path& a) { fs::remove(a / "Textures/Bricks.png"); }, "no picture \"Textures/Bricks\""},
    });
}

// The last value of a case says whether the headless game refuses the file too. It does not decode
// pictures or load the font, so damage inside them goes unnoticed there, but a picture's presence
// and kind are still checked.
TEST_F(ContentAgreementTest, DamagedPicturesAndFontsAreRefusedByTheCheckAsTheWindowReadsThem) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    Agree({
        {"a picture cut short", "Textures/Bricks.png",
         [](const fs::path& a) {
             // Half of the file keeps the PNG signature at its start, so it still looks like a
             // picture until its data runs out.
             const std::string png = test_support::ReadBytes(a / "Textures/Bricks.png");
             test_support::WriteBytes(a / "Textures/Bricks.png", png.substr(0, png.size() / 2));
         },
         "damaged PNG", false},
        {"a FIFO for a picture", "Textures/Bricks.png",
         [](const fs::path& a) {
             // Unlike the damaged picture, this one must stop the headless game as well: what is
             // wrong is the kind of file, which shows without reading it.
             fs::remove(a / "Textures/Bricks.png");
             ASSERT_EQ(mkfifo((a / "Textures/Bricks.png").c_str(), 0644), 0);
         },
         "is a FIFO", true},
        {"a damaged font", "Fonts/UI.ttf",
         [&](const fs::path& a) {
             // Does nothing if the copy already has a Fonts folder.
             fs::create_directories(a / "Fonts");
             // The system's font is used if it is installed, so that the damaged file starts like
             // a real one; otherwise 64 bytes of "x" stand in. substr stops at the end of a
             // shorter string, so the 64 bytes pass through whole.
             std::string bytes = fs::exists(font) ? test_support::ReadBytes(font) : std::string(64, 'x');
             test_support::WriteBytes(a / "Fonts/UI.ttf", bytes.substr(0, 200));
         },
         "a damaged font", false},
    });
}

// A bad value is quoted shortened: a type name of a mebibyte gives a line a person can read.
TEST_F(ContentAgreementTest, AHugeBadValueIsQuotedShortened) {
    const fs::path assets = Copy();
    // 1 << 20 is 1048576, the length the message must give in place of the whole name.
    Edit(assets / "Prefabs/Bullet.json", [](Json& bullet) { bullet["components"][0]["type"] = std::string(1 << 20, 'T'); });
    Outcome check = Horde({"--check-assets", assets.string()});
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.out.find("(1048576 characters)"), std::string::npos) << check.out.substr(0, 400);
    std::istringstream lines(check.out);
    // The limit holds for each line of the output, not just the one about the type. A failure
    // prints at most 200 characters of the line, which keeps the test's own log readable.
    for (std::string line; std::getline(lines, line);) EXPECT_LT(line.size(), 1000u) << line.substr(0, 200);
}

// A check stopped by a signal removes its scratch folder all the same.
TEST_F(ContentAgreementTest, AStoppedCheckLeavesNoScratchFolderBehind) {
    // SIGTERM is what kill sends by default, SIGINT what Ctrl+C sends in a terminal.
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        pid_t pid = Start({"--check-assets", "assets"});
        while (fs::is_empty(tmp)) usleep(1000);
        // Sent only once something lies in the scratch folder, so that there is something to clean
        // up.
        kill(pid, signal);
        // The program must still die of the signal after cleaning up: SIGTERM is 15, so the
        // expected code is 1015, and an ordinary exit with some code would fail. Finish also waits
        // for the end, so the folder is looked at after the cleanup.
        EXPECT_EQ(Finish(pid).code, 1000 + signal);
        EXPECT_TRUE(fs::is_empty(tmp)) << fs::directory_iterator(tmp)->path();
    }
}
