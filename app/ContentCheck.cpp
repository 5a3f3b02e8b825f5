#include "app/ContentCheck.h"

#include <unistd.h>

#include <algorithm>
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
#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/scene/Engine.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/PlayerPrefs.h"

namespace fs = std::filesystem;
using namespace platform;

namespace horde {

namespace {

// Problems in the order found, each once.
class Report {
public:
    void Add(bool error, const std::string& line) {
        if (!seen_.insert(line).second) return;
        lines_.push_back({error, line});
        (error ? errors_ : warnings_)++;
    }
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

// Every .json file under `root`, as resource paths (no extension), in name order.
std::vector<std::string> ContentFiles(const fs::path& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json")
            out.push_back(fs::relative(it->path(), root).replace_extension().generic_string());
    std::sort(out.begin(), out.end());
    return out;
}


}  // namespace

int CheckAssets(const std::string& assetsDir, std::ostream& out) {
    Report report;
    if (!fs::is_directory(assetsDir)) {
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

    const fs::path scratch = fs::temp_directory_path() / ("horde-check-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    auto store = KeyValueStore::Open((scratch / "prefs.db").string());
    PlayerPrefs::Use(store.get());
    // Each boot of the game below starts from the program's start state, its analytics kept in the scratch folder.
    const auto resetGlobals = [&] {
        Hollin::ResetGlobalState();
        Hollin::GameUtils::AnalyticsManager::recordFile = (scratch / "analytics.jsonl").string();
    };
    Resources::SetRoot(assetsDir);
    resetGlobals();
    const std::vector<std::string> files = ContentFiles(assetsDir);
    {
        Engine engine;
        Hollin::InstallGameSystems(engine);

        // 1. Every file, read as the game reads it.
        for (const std::string& path : files) {
            const std::string file = Resources::FullPath(path);
            try {
                Json doc = AssetReader::ParseFile(file);
                if (doc.is_object() && doc.contains("type") && doc["type"] == "Scene") {
                    for (GameObject* root : AssetReader::ReadObjects(file, doc, engine.templates()))
                        engine.templates().DestroyImmediate(root);
                } else if (doc.is_object() && doc.contains("type")) {
                    Resources::LoadAsset(path);
                } else {
                    Resources::LoadTemplate(path);
                }
            } catch (const AssetError& e) {
                report.Add(e);
            } catch (const std::exception& e) {
                report.Add(true, file + ": cannot be read: " + e.what());
            }
        }

        // 2. The maps: a numbered series from Maps/Map0 that stops at the first gap; each must bake.
        std::set<int> numbers;
        for (const std::string& path : files)
            if (path.rfind("Maps/Map", 0) == 0) {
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
    if (!fs::is_regular_file(Resources::FullPath("Scenes/Game")))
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
    std::error_code ec;
    fs::remove_all(scratch, ec);

    report.Print(out);
    out << "content check of " << assetsDir << ": " << files.size() << " files, " << report.errors() << " error"
        << (report.errors() == 1 ? "" : "s") << ", " << report.warnings() << " warning" << (report.warnings() == 1 ? "" : "s")
        << '\n';
    return report.errors() > 0 ? 1 : 0;
}

}  // namespace horde
