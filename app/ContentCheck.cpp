#include "app/ContentCheck.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "game/core/GameSystems.h"
#include "game/core/GlobalState.h"
#include "game/level/Map.h"
#include "gameutils/AnalyticsManager.h"
#include "platform/assets/AssetReader.h"
#include "platform/assets/ContentFile.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/render/gl/PngReader.h"
#include "platform/scene/Engine.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/FontFile.h"

namespace fs = std::filesystem;
using namespace platform;

namespace horde {

namespace {

// A folder of its own under the temporary folder, removed with everything in it when the check ends,
// also when a stop signal ends it (the files the check makes there have fixed names).
char scratchPath[4096];
void RemoveScratchAndStop(int signal) {
    char file[sizeof scratchPath + 32];
    for (const char* name : {"prefs.db", "prefs.db-wal", "prefs.db-shm", "prefs.db-journal", "analytics.jsonl"}) {
        std::snprintf(file, sizeof file, "%s/%s", scratchPath, name);
        ::unlink(file);
    }
    ::rmdir(scratchPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        std::error_code ec;
        fs::path tmp = fs::temp_directory_path(ec);
        if (ec) tmp = "/tmp";
        const std::string pattern = (tmp / "horde-check-XXXXXX").string();
        if (pattern.size() >= sizeof scratchPath) return;
        // The name is made in place where the handler finds it, the handler set first: a signal at
        // any moment after the folder exists removes it.
        std::snprintf(scratchPath, sizeof scratchPath, "%s", pattern.c_str());
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, RemoveScratchAndStop);
        if (::mkdtemp(scratchPath)) path = scratchPath;
    }
    ~ScratchFolder() {
        if (path.empty()) return;
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) std::signal(signal, SIG_DFL);
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Problems in the order found, each once.
class Report {
public:
    // The text alone decides what is a duplicate, so a problem met again in a later stage is
    // neither listed nor counted twice. The first occurrence fixes its severity.
    void Add(bool error, const std::string& line) {
        if (!seen_.insert(line).second) return;
        lines_.push_back({error, line});
        (error ? errors_ : warnings_)++;
    }
    // One exception can carry several problems, one per line; each is counted on its own.
    void Add(const AssetError& e) {
        std::istringstream text(e.what());
        for (std::string line; std::getline(text, line);) Add(true, line);
    }
    void Print(std::ostream& out) const {
        for (const auto& [error, line] : lines_) out << (error ? "error: " : "warning: ") << line << '\n';
    }
    int errors() const { return errors_; }
    int warnings() const { return warnings_; }

private:
    std::vector<std::pair<bool, std::string>> lines_;
    std::set<std::string> seen_;
    int errors_ = 0, warnings_ = 0;
};

// Every file under `root` as a resource path with its extension, in name order. What is neither a
// regular file nor a folder (a FIFO, a device, a socket, a link that loops) is refused by name and
// never opened.
std::vector<std::string> ContentFiles(const fs::path& root, Report& report) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        const std::string file = it->path().string();
        const std::string special = SpecialFileKind(file);
        // Folders are walked (a link to one is not followed), unless one stands where a file is named.
        const std::string ext = it->path().extension().string();
        const bool fileName = ext == ".json" || ext == ".wav" || ext == ".png" || ext == ".ttf" || ext == ".txt";
        if (special == "a folder" && !fileName) continue;
        if (!special.empty()) report.Add(true, file + ": is " + special + ", not a file");
        else out.push_back(it->path().lexically_relative(root).generic_string());
    }
    if (ec) report.Add(true, root.string() + ": cannot be listed (" + ec.message() + ")");
    std::sort(out.begin(), out.end());
    return out;
}

std::string Extension(const std::string& path) { return fs::path(path).extension().string(); }
std::string WithoutExtension(const std::string& path) { return fs::path(path).replace_extension().generic_string(); }

// Reads one content file as the game reads it: JSON assets, templates and scenes through the asset
// reader, sounds through the resource store's sound reader, pictures through the renderer's reader.
void ReadContent(const std::string& path, Engine& engine, const std::set<std::string>& all, Report& report) {
    const std::string ext = Extension(path), name = WithoutExtension(path);
    if (ext == ".json") {
        const std::string file = Resources::FullPath(name);
        Json doc = AssetReader::ParseFile(file);
        if (doc.is_object() && doc.contains("type") && doc["type"] == "Scene") {
            for (GameObject* root : AssetReader::ReadObjects(file, doc, engine.templates())) engine.templates().DestroyImmediate(root);
        } else if (doc.is_object() && doc.contains("type")) {
            Resources::LoadAsset(name);
        } else {
            Resources::LoadTemplate(name);
        }
    } else if (ext == ".wav") {
        if (!all.count(name + ".json")) Resources::LoadAsset(name);
    } else if (ext == ".png") {
        std::vector<uint8_t> rgba;
        int width = 0, height = 0;
        std::string error;
        if (!ReadPng(Resources::FullPath(name, ".png"), rgba, width, height, error)) report.Add(true, error);
    }
}
}  // namespace

int CheckAssets(const std::string& assetsDir, std::ostream& out) {
    Report report;
    std::error_code dirError;
    if (!fs::is_directory(assetsDir, dirError)) {
        out << "error: " << assetsDir << ": no such folder\n";
        return 1;
    }
    // The check keeps quiet and listens: what the reader and the game log while it runs is reported.
    bool collectWarnings = true;
    Log::SetStderr(false);
    const int sink = Log::AddSink([&](LogLevel level, const std::string& text) {
        if (level == LogLevel::Error || (level == LogLevel::Warning && collectWarnings))
            report.Add(level == LogLevel::Error, text);
    });
    struct Restore {
        int sink;
        ~Restore() {
            Log::RemoveSink(sink);
            Log::SetStderr(true);
        }
    } restore{sink};

    // A private scratch folder for the check's store and records, made by mkdtemp (a fresh name only
    // this process can use) and removed on every way out of the check.
    ScratchFolder scratchFolder;
    if (scratchFolder.path.empty()) {
        out << "error: cannot make a scratch folder for the check in the temporary folder: " << std::strerror(errno) << "\n";
        return 1;
    }
    const fs::path scratch = scratchFolder.path;
    auto store = KeyValueStore::Open((scratch / "prefs.db").string());
    PlayerPrefs::Use(store.get());
    // Each boot of the game below starts from the program's start state, its analytics kept in the scratch folder.
    const auto resetGlobals = [&] {
        Hollin::ResetGlobalState();
        Hollin::GameUtils::AnalyticsManager::recordFile = (scratch / "analytics.jsonl").string();
    };
    Resources::SetRoot(assetsDir);
    resetGlobals();
    const std::vector<std::string> files = ContentFiles(assetsDir, report);
    const std::set<std::string> fileSet(files.begin(), files.end());
    {
        Engine engine;
        Hollin::InstallGameSystems(engine);

        // 1. Every file, read as the game reads it.
        for (const std::string& path : files) {
            try {
                ReadContent(path, engine, fileSet, report);
            } catch (const AssetError& e) {
                report.Add(e);
            } catch (const std::exception& e) {
                report.Add(true, (fs::path(assetsDir) / path).string() + ": cannot be read: " + e.what());
            }
        }
        // The interface's font, the content's or the system's, read as the window reads it.
        try {
            if (const std::string font = InterfaceFontFile(); !font.empty()) ReadFontFile(font);
        } catch (const AssetError& e) {
            report.Add(e);
        }

        // 2. The maps: a numbered series from Maps/Map0 that stops at the first gap; each must bake.
        std::set<int> numbers;
        for (const std::string& file : files)
            if (const std::string path = WithoutExtension(file); Extension(file) == ".json" && path.rfind("Maps/Map", 0) == 0) {
                const std::string n = path.substr(8);
                if (!n.empty() && n.size() < 6 && std::all_of(n.begin(), n.end(), ::isdigit)) numbers.insert(std::stoi(n));
            }
        int series = 0;
        while (numbers.count(series)) ++series;
        if (series == 0) report.Add(true, Resources::FullPath("Maps/Map0") + ": missing: the game has no first level");
        for (int n : numbers)
            if (n > series)
                report.Add(false, Resources::FullPath("Maps/Map" + std::to_string(n)) + ": never played: the maps stop at " +
                                      Resources::FullPath("Maps/Map" + std::to_string(series)) + ", which is missing");
        for (int n = 0; n < series; ++n) {
            const std::string path = "Maps/Map" + std::to_string(n);
            try {
                GameObject* map = Resources::LoadTemplate(path);
                if (!map) continue;
                NavMeshGeometry geometry;
                NavMeshBuilder::CollectGeometry(map, geometry);
                NavMeshBaker::Bake(geometry, {});
            } catch (const AssetError&) {
                // reported above
            } catch (const std::exception& e) {
                report.Add(true, Resources::FullPath(path) + ": its navigation mesh cannot be baked: " + e.what());
            }
        }
    }
    Resources::Clear();

    // 3. The game itself, booted on this content for a few frames: what it logs as an error counts.
    std::error_code sceneError;
    if (!fs::is_regular_file(Resources::FullPath("Scenes/Game"), sceneError))
        report.Add(true, Resources::FullPath("Scenes/Game") + ": missing: the game has no scene to play");
    if (report.errors() == 0) {
        collectWarnings = false;
        resetGlobals();
        try {
            Engine engine;
            Hollin::InstallGameSystems(engine);
            SceneLoader::Load("Scenes/Game");
            for (int i = 0; i < 10; ++i) engine.Frame(0.02f);
            engine.Shutdown();
        } catch (const AssetError& e) {
            report.Add(e);
        } catch (const std::exception& e) {
            report.Add(true, Resources::FullPath("Scenes/Game") + ": the game stopped: " + e.what());
        }
        Resources::Clear();
        resetGlobals();
    }
    PlayerPrefs::Use(nullptr);
    store.reset();

    report.Print(out);
    out << "content check of " << assetsDir << ": " << files.size() << " files, " << report.errors() << " error"
        << (report.errors() == 1 ? "" : "s") << ", " << report.warnings() << " warning" << (report.warnings() == 1 ? "" : "s")
        << '\n';
    return report.errors() > 0 ? 1 : 0;
}

}  // namespace horde
