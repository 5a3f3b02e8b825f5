#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <set>
#include <unordered_map>

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/PoseMath.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace platform {

PLATFORM_DEFINE_TYPE(Animator)
void Animator::Reflect(TypeBuilder<Animator>& t) {
    // The two properties go through rt(), so reading them builds the tables of an animator that
    // has not played yet.
    t.Field("parameters", &Animator::parameters)
        .Field("states", &Animator::states)
        .Field("defaultState", &Animator::defaultState)
        .Field("transitions", &Animator::transitions)
        .Field("speed", &Animator::speed)
        .Field("keepAnimatorStateOnDisable", &Animator::keepAnimatorStateOnDisable)
        .Property("currentState", &Animator::GetCurrentStateName)
        .Property("normalizedTime", &Animator::GetCurrentStateNormalizedTime);
}

using ParamType = AnimatorControllerParameterType;
using Mode = AnimatorConditionMode;

namespace {
// A frame never fires one event more often than this, however short the clip.
constexpr long kMaxLoopsPerFrame = 1000;
// A bone never found is looked for again after this many frames (one that was found: every frame).
constexpr int kMissingBoneRetryFrames = 30;

// Files may give enumerations as numbers; values past the names are refused when the graph is read.
bool Known(ParamType t) { return static_cast<size_t>(t) < std::size(EnumNames<ParamType>::names); }
bool Known(Mode m) { return static_cast<size_t>(m) < std::size(EnumNames<Mode>::names); }
// Messages also describe bad values, so an out-of-range number gives "?" and does not index past
// the names.
const char* TypeName(ParamType t) { return Known(t) ? EnumNames<ParamType>::names[static_cast<size_t>(t)] : "?"; }
const char* ModeName(Mode m) { return Known(m) ? EnumNames<Mode>::names[static_cast<size_t>(m)] : "?"; }

// Parameter names in the order StringToHash first saw them: an id is the index of its name.
struct ParameterNames {
    // Guards both containers, which must grow together: ids maps a name to its position in names.
    std::mutex mutex;
    std::unordered_map<std::string, int> ids;
    std::vector<std::string> names;
};
// Created on first call, so other source files can ask for ids while their own static objects are
// being set up.
ParameterNames& Names() {
    static ParameterNames names;
    return names;
}
// Returns a copy because another thread may grow the vector once the lock is released. An unknown
// id gives an empty name, which no parameter can have.
std::string NameOfId(int id) {
    ParameterNames& n = Names();
    std::lock_guard<std::mutex> lock(n.mutex);
    return id >= 0 && static_cast<size_t>(id) < n.names.size() ? n.names[static_cast<size_t>(id)] : std::string();
}
}  // namespace

// The tables read from the graph fields. Once handed to a runtime they are shared with the copies of
// the animator and never change; a runtime that must change them (a clip's curves changed) takes its
// own copy first.
struct Animator::Graph {
    struct Param {
        std::string name;
        ParamType type = ParamType::Float;
        float defaultFloat = 0;
        bool defaultBool = false;
    };
    // A state without a motion is allowed: it counts as one second long, does not loop and shows
    // the rest pose. speedParam is an index into params, or -1 for none.
    struct State {
        std::string name;
        Ref<AnimationClip> motion;
        float speed = 1;
        int speedParam = -1;
    };
    // CheckCondition has verified the index and that the mode fits the parameter's type, so
    // FindTransition uses both without checking again.
    struct Condition {
        int param = -1;
        Mode mode = Mode::If;
        float threshold = 0;
    };
    struct Transition {
        int from = -1;  // -1: any state
        int to = -1;
        std::vector<Condition> conditions;
        bool hasExitTime = false;
        float exitTime = 1;
        float duration = 0;
        float offset = 0;
        bool canTransitionToSelf = false;
    };
    // May be shorter than the bone table, because clips bound later add slots. CurveOf reads the
    // missing entries as -1.
    struct Binding {
        std::vector<int> curveOfBone;  // per bone slot: the clip's curve index or -1
        size_t curveCount = 0;
    };

    std::vector<Param> params;
    std::unordered_map<std::string, int> paramIndex;
    std::vector<State> states;
    std::unordered_map<std::string, int> stateIndex;
    std::vector<Transition> transitions;
    std::vector<std::string> errors;
    std::vector<std::pair<std::string, std::string>> problems;  // the errors as (field, problem)
    int defaultState = -1;

    std::vector<std::string> bonePaths;  // per bone slot: the path below the animator's object
    std::unordered_map<std::string, int> boneIndex;
    std::unordered_map<int, Binding> bindings;  // by clip instance id

    // The fields these tables were read from.
    std::vector<AnimatorControllerParameter> fieldParameters;
    std::vector<AnimatorState> fieldStates;
    std::string fieldDefaultState;
    std::vector<AnimatorStateTransition> fieldTransitions;

    // Compares the fields by value. The animator's speed is not among them, since it is read live
    // on each step and is not part of the tables.
    bool ReadFrom(const Animator& a) const {
        return a.parameters == fieldParameters && a.states == fieldStates && a.defaultState == fieldDefaultState &&
               a.transitions == fieldTransitions;
    }

    // Slots are only appended and never renumbered, which keeps the bones of a Runtime in step
    // with bonePaths.
    int BoneSlot(const std::string& path) {
        auto it = boneIndex.find(path);
        if (it != boneIndex.end()) return it->second;
        int slot = static_cast<int>(bonePaths.size());
        bonePaths.push_back(path);
        boneIndex.emplace(path, slot);
        return slot;
    }
    // The binding of a clip when it is up to date (read while the clip had as many curves as now).
    const Binding* FindBinding(const AnimationClip& clip) const {
        auto it = bindings.find(clip.GetInstanceID());
        return it != bindings.end() && it->second.curveCount == clip.rotationCurves.size() ? &it->second : nullptr;
    }
    // Where each curve of the clip writes; rebuilt when the clip's curves changed in number.
    const Binding& Bind(const AnimationClip& clip) {
        Binding& b = bindings[clip.GetInstanceID()];
        // The empty test forces the first build for a clip without curves, whose count of 0
        // already matches a new binding.
        if (b.curveCount != clip.rotationCurves.size() || b.curveOfBone.empty()) {
            b.curveCount = clip.rotationCurves.size();
            std::vector<int> slots;
            for (const auto& c : clip.rotationCurves) slots.push_back(BoneSlot(c.path));
            // Sized only after all slots are known, since BoneSlot may have added bones. If the
            // table holds "Hips" and "Head", a clip with curves for "Hips" and "Hips/Spine" gets
            // slots 0 and 2, and the binding becomes 0, -1, 1.
            b.curveOfBone.assign(bonePaths.size(), -1);
            for (size_t i = 0; i < slots.size(); ++i) b.curveOfBone[static_cast<size_t>(slots[i])] = static_cast<int>(i);
        }
        return b;
    }
    static int CurveOf(const Binding* b, size_t bone) {
        return b && bone < b->curveOfBone.size() ? b->curveOfBone[bone] : -1;
    }

    const AnimationClip* Clip(int state) const {
        return state >= 0 && static_cast<size_t>(state) < states.size() ? states[static_cast<size_t>(state)].motion.get() : nullptr;
    }
    double Length(int state) const {
        const AnimationClip* c = Clip(state);
        // The fallback of 1 keeps divisions by the length valid, and makes normalized time equal
        // to seconds in a state without a clip.
        return c && c->length > 0 ? c->length : 1.0;
    }
    bool Loops(int state) const {
        const AnimationClip* c = Clip(state);
        return c && c->isLooping;
    }
};

// What one animator plays: its parameter values, states and bones, over the tables of its graph.
struct Animator::Runtime {
    // A Float uses f; a Bool or a Trigger uses b.
    struct Value {
        float f = 0;
        bool b = false;
    };
    struct Playback {
        int state = -1;
        double time = 0;      // seconds into the state, loops counted
        double prevTime = 0;  // before this frame's advance
    };
    // rest is the local rotation read when the bone was first found, before this animator wrote to
    // it. It is shown whenever the playing clip has no curve for the bone.
    struct Bone {
        Ref<Transform> transform;
        Quaternion rest = Quaternion::identity();
        bool found = false;
        bool warned = false;
        int retryIn = 0;
    };

    std::shared_ptr<const Graph> graph;
    bool ownsGraph = false;  // no copy shares `graph`: it may change in place
    std::vector<Value> values;  // per parameter of the graph

    // previous has meaning only while fading is true; it is the state being faded out.
    Playback current, previous;
    bool fading = false;
    float fadeElapsed = 0, fadeDuration = 0;
    uint32_t serial = 0;  // bumped on every state change
    bool resetOnEnable = false;
    // While this is set, Rebind only marks rebindPending, because Evaluate holds a reference to
    // this Runtime and replacing it would leave that dangling.
    bool evaluating = false;
    bool rebindPending = false;

    std::vector<Bone> bones;  // per bone slot of the graph
    int framesSincePose = 0;  // frames evaluated off view without writing the pose
    bool viewSeen = true;     // the view test's last answer
    bool viewAsked = false;   // it has been asked once (the first answer sets this animator's phase)
    int viewRetestIn = 0;     // frames until it is asked again
    bool poseBehind = false;  // the bones do not show the state as last evaluated
    float prevFadeElapsed = 0;  // fadeElapsed before this frame's advance
    bool rootCaptured = false, rootApplied = false;
    Vector3 restLocalPosition;

    std::set<std::string> warned;
    // Per id of StringToHash: the parameter's index, -1 when this animator has none of that name, -2
    // not looked up yet.
    std::vector<int> paramOfId;

    // Starts playing `g`: default values, the default state, a bone slot per path of the graph.
    void Use(std::shared_ptr<const Graph> g, bool owned) {
        // Expects a new Runtime: the cached parameter ids, the fade and the serial are not reset
        // here.
        graph = std::move(g);
        ownsGraph = owned;
        values.clear();
        for (const auto& p : graph->params) values.push_back({p.defaultFloat, p.defaultBool});
        bones.resize(graph->bonePaths.size());
        current = {graph->defaultState, 0, 0};
    }

    // The graph's binding of a clip, brought up to date first. A shared graph is copied before it
    // changes, so the copies that share it are not affected.
    void EnsureBound(const AnimationClip& clip) {
        // May replace the graph, so pointers and references into the old one must be fetched again
        // after this call.
        if (graph->FindBinding(clip)) return;
        if (!ownsGraph) {
            graph = std::make_shared<Graph>(*graph);
            ownsGraph = true;
        }
        // The cast is valid because every Graph is created non-const by make_shared and only the
        // pointer adds the const.
        const_cast<Graph&>(*graph).Bind(clip);  // owned: no one else sees it
        bones.resize(graph->bonePaths.size());
    }

    Value* FindParam(const Animator& a, int id, const char* call, std::initializer_list<ParamType> types) {
        if (id < 0) {
            a.WarnOnce(*this, a.Where() + ": " + call + ": parameter id " + std::to_string(id) + " is not from StringToHash");
            return nullptr;
        }
        const size_t at = static_cast<size_t>(id);
        // The first use of an id grows the cache, fills the gap with -2 and looks the name up
        // under the lock. Later calls only index the cache. The answer holds for the life of the
        // Runtime, since its parameters never change.
        if (at >= paramOfId.size()) paramOfId.resize(at + 1, -2);
        if (paramOfId[at] == -2) {
            auto it = graph->paramIndex.find(NameOfId(id));
            paramOfId[at] = it == graph->paramIndex.end() ? -1 : it->second;
        }
        const int index = paramOfId[at];
        if (index >= 0) {
            const size_t i = static_cast<size_t>(index);
            if (std::find(types.begin(), types.end(), graph->params[i].type) != types.end()) return &values[i];
        }
        return FindParam(a, NameOfId(id), call, types);  // the same warning as by name
    }

    // The parameter a call names, when it has one of `types`; otherwise warns once and gives null.
    Value* FindParam(const Animator& a, const std::string& name, const char* call, std::initializer_list<ParamType> types) {
        auto it = graph->paramIndex.find(name);
        if (it == graph->paramIndex.end()) {
            a.WarnOnce(*this, a.Where() + ": " + call + ": no parameter named \"" + name + "\"");
            return nullptr;
        }
        const size_t i = static_cast<size_t>(it->second);
        const ParamType type = graph->params[i].type;
        if (std::find(types.begin(), types.end(), type) != types.end()) return &values[i];
        a.WarnOnce(*this, a.Where() + ": " + call + ": \"" + name + "\" is a " + TypeName(type) + " parameter");
        return nullptr;
    }

    // Multiplies the state's own speed by its speed parameter: 1.5 with a parameter value of 2
    // gives 3. A result that is not finite becomes 0, so the state stands still and its time does
    // not turn into NaN.
    float Speed(int state) const {
        if (state < 0 || static_cast<size_t>(state) >= graph->states.size()) return 1;
        const Graph::State& s = graph->states[static_cast<size_t>(state)];
        float v = s.speed;
        if (s.speedParam >= 0) v *= values[static_cast<size_t>(s.speedParam)].f;
        return std::isfinite(v) ? v : 0.0f;
    }
};

Animator::Animator() = default;
// The copy takes the original's tables along; it plays them if its fields are still the same when it
// is first used.
Animator::Animator(const Animator& o)
    : Behaviour(o),
      parameters(o.parameters),
      states(o.states),
      defaultState(o.defaultState),
      transitions(o.transitions),
      speed(o.speed),
      keepAnimatorStateOnDisable(o.keepAnimatorStateOnDisable),
      graphFromOriginal_(o.GraphForCopies()) {}
// Defined here, where Runtime is a complete type, as destroying a held one requires.
Animator::~Animator() = default;

std::string Animator::Where() const {
    return "Animator on " + (gameObject() ? transform()->GetPath() : std::string("(no object)"));
}

std::shared_ptr<const Animator::Graph> Animator::GraphForCopies() const {
    // A running animator hands out the tables it plays. Clearing ownsGraph makes its next change
    // work on a private copy, so the receivers keep what they were given.
    if (const auto& r = runtime_.get()) {
        r->ownsGraph = false;  // shared from now on
        return r->graph;
    }
    // Read quietly: tables with mistakes are not shared (each copy reads and reports its own), so
    // these are never reported.
    if (!graphFromOriginal_ || !graphFromOriginal_->ReadFrom(*this)) graphFromOriginal_ = BuildGraph(false);
    return graphFromOriginal_;
}

// Creates the Runtime on first use, whoever asks, so parameters can be set before the animator is
// first enabled. Tables from the original are used only if they have no errors and this copy's
// fields still match; otherwise the fields are read here and mistakes are logged.
Animator::Runtime& Animator::rt() const {
    auto& r = runtime_.get();
    if (!r) {
        r = std::make_unique<Runtime>();
        std::shared_ptr<const Graph> shared = std::move(graphFromOriginal_);
        if (shared && shared->errors.empty() && shared->ReadFrom(*this))
            r->Use(std::move(shared), false);
        else
            r->Use(BuildGraph(true), true);
    }
    return *r;
}

void Animator::WarnOnce(Runtime& r, const std::string& message) const {
    // The full text is the key, so the same mistake made through two different calls is logged
    // once for each.
    if (r.warned.insert(message).second) Log::Warning(message);
}

// ---- reading the graph ----------------------------------------------------------------------------

std::shared_ptr<Animator::Graph> Animator::BuildGraph(bool log, const std::vector<std::string>* bonePaths) const {
    auto g = std::make_shared<Graph>();
    // These copies of the fields let ReadFrom tell later whether the tables still fit an animator.
    g->fieldParameters = parameters;
    g->fieldStates = states;
    g->fieldDefaultState = defaultState;
    g->fieldTransitions = transitions;
    // The order matters: states look up their speed parameter, and transitions look up both states
    // and parameters.
    BuildParameters(*g, log);
    BuildStates(*g, log);
    BuildTransitions(*g, log);
    // Given by Rebind. Entering the old paths before any clip is bound gives every known bone its
    // old slot again.
    if (bonePaths)
        for (const auto& path : *bonePaths) g->BoneSlot(path);
    // Bind every clip up front so that the bone table covers all states.
    for (const auto& s : g->states)
        if (const AnimationClip* c = s.motion.get()) g->Bind(*c);
    return g;
}

void Animator::BuildError(Graph& g, bool log, const std::string& place, const std::string& problem) const {
    g.errors.push_back(Where() + ": " + place + ": " + problem);
    g.problems.emplace_back(place, problem);
    if (log) Log::Error(g.errors.back());
}

void Animator::BuildParameters(Graph& g, bool log) const {
    auto fail = [&](const std::string& place, const std::string& problem) { BuildError(g, log, place, problem); };
    for (size_t i = 0; i < parameters.size(); ++i) {
        const auto& p = parameters[i];
        std::string place = "parameters[" + std::to_string(i) + "].name";
        // A refused parameter is left out, so indices count accepted ones: if parameters[0] is
        // refused, parameters[1] gets index 0.
        if (p.name.empty()) {
            fail(place, "a parameter needs a name");
            continue;
        }
        if (g.paramIndex.count(p.name)) {
            fail(place, "a second parameter named \"" + p.name + "\"");
            continue;
        }
        if (!Known(p.type)) {
            fail("parameters[" + std::to_string(i) + "].type",
                 "unknown parameter type " + std::to_string(static_cast<int>(p.type)) + " (Float, Bool or Trigger)");
            continue;
        }
        g.paramIndex.emplace(p.name, static_cast<int>(g.params.size()));
        // A Trigger starts unset whatever its defaultBool says; only a Bool takes that default.
        g.params.push_back({p.name, p.type, p.defaultFloat, p.type == ParamType::Bool && p.defaultBool});
    }
}

void Animator::BuildStates(Graph& g, bool log) const {
    auto fail = [&](const std::string& place, const std::string& problem) { BuildError(g, log, place, problem); };
    for (size_t i = 0; i < states.size(); ++i) {
        const auto& s = states[i];
        std::string place = "states[" + std::to_string(i) + "]";
        // Only a bad name drops a state. A bad speed or speed parameter is reported, and the state
        // stays with speed 1 or without the parameter, so transitions to it still work.
        if (s.name.empty()) {
            fail(place + ".name", "a state needs a name");
            continue;
        }
        if (s.name == "Any") {
            fail(place + ".name", "\"Any\" names every state in transitions and cannot name a state");
            continue;
        }
        if (g.stateIndex.count(s.name)) {
            fail(place + ".name", "a second state named \"" + s.name + "\"");
            continue;
        }
        Graph::State st{s.name, s.motion, s.speed, -1};
        if (!std::isfinite(st.speed)) {
            fail(place + ".speed", "the speed must be a finite number");
            st.speed = 1;
        }
        if (!s.speedParameter.empty()) {
            auto it = g.paramIndex.find(s.speedParameter);
            if (it == g.paramIndex.end())
                fail(place + ".speedParameter", "no parameter named \"" + s.speedParameter + "\"");
            else if (g.params[static_cast<size_t>(it->second)].type != ParamType::Float)
                fail(place + ".speedParameter", "\"" + s.speedParameter + "\" is a " +
                                                    TypeName(g.params[static_cast<size_t>(it->second)].type) +
                                                    ", a speed parameter must be a Float");
            else
                st.speedParam = it->second;
        }
        g.stateIndex.emplace(s.name, static_cast<int>(g.states.size()));
        g.states.push_back(std::move(st));
    }

    // An empty or unknown default name falls back to the first accepted state. With no states the
    // index stays -1, and Evaluate then does nothing.
    if (!g.states.empty()) {
        g.defaultState = 0;
        if (!defaultState.empty()) {
            auto it = g.stateIndex.find(defaultState);
            if (it == g.stateIndex.end())
                fail("defaultState", "no state named \"" + defaultState + "\"; playing \"" + g.states[0].name + "\"");
            else
                g.defaultState = it->second;
        }
    } else if (!defaultState.empty()) {
        fail("defaultState", "no state named \"" + defaultState + "\" (the animator has no states)");
    }
}

void Animator::BuildTransitions(Graph& g, bool log) const {
    auto fail = [&](const std::string& place, const std::string& problem) { BuildError(g, log, place, problem); };
    for (size_t i = 0; i < transitions.size(); ++i) {
        const auto& t = transitions[i];
        std::string place = "transitions[" + std::to_string(i) + "]";
        Graph::Transition rt;
        // The checks go on after the first failure so that every mistake in the transition is
        // reported, but one failure is enough to leave it out.
        bool ok = true;
        if (t.from == "Any") {
            rt.from = -1;
        } else if (auto it = g.stateIndex.find(t.from); it != g.stateIndex.end()) {
            rt.from = it->second;
        } else {
            fail(place + ".from", "no state named \"" + t.from + "\" (use \"Any\" for every state)");
            ok = false;
        }
        if (auto it = g.stateIndex.find(t.to); it != g.stateIndex.end()) {
            rt.to = it->second;
        } else {
            fail(place + ".to", "no state named \"" + t.to + "\"");
            ok = false;
        }
        for (size_t j = 0; j < t.conditions.size(); ++j) {
            const auto& c = t.conditions[j];
            int param = CheckCondition(g, log, c, place + ".conditions[" + std::to_string(j) + "]");
            if (param < 0) ok = false;
            else rt.conditions.push_back({param, c.mode, c.threshold});
        }
        // With neither, nothing would hold the transition back and it would be taken on every
        // frame.
        if (t.conditions.empty() && !t.hasExitTime) {
            fail(place, "a transition needs a condition or an exit time");
            ok = false;
        }
        if (!std::isfinite(t.exitTime) || t.exitTime < 0) {
            fail(place + ".exitTime", "the exit time must be 0 or more");
            ok = false;
        }
        if (!std::isfinite(t.duration) || t.duration < 0) {
            fail(place + ".duration", "the duration must be 0 or more seconds");
            ok = false;
        }
        if (!std::isfinite(t.offset)) {
            fail(place + ".offset", "the offset must be a finite number");
            ok = false;
        }
        if (!ok) continue;
        rt.hasExitTime = t.hasExitTime;
        rt.exitTime = t.exitTime;
        rt.duration = t.duration;
        rt.offset = t.offset;
        rt.canTransitionToSelf = t.canTransitionToSelf;
        g.transitions.push_back(std::move(rt));
    }
}

// Returns the index of the parameter, or -1 after reporting why the condition cannot be used.
int Animator::CheckCondition(Graph& g, bool log, const AnimatorCondition& c, const std::string& cplace) const {
    auto fail = [&](const std::string& place, const std::string& problem) { BuildError(g, log, place, problem); };
    auto it = g.paramIndex.find(c.parameter);
    if (it == g.paramIndex.end()) {
        fail(cplace + ".parameter", "no parameter named \"" + c.parameter + "\"");
        return -1;
    }
    if (!Known(c.mode)) {
        fail(cplace + ".mode", "unknown condition mode " + std::to_string(static_cast<int>(c.mode)) +
                                   " (If, IfNot, Greater or Less)");
        return -1;
    }
    ParamType type = g.params[static_cast<size_t>(it->second)].type;
    // If works on a Bool or Trigger, IfNot on a Bool only, and Greater and Less on a Float.
    bool fits = (c.mode == Mode::If && type != ParamType::Float) ||
                (c.mode == Mode::IfNot && type == ParamType::Bool) ||
                ((c.mode == Mode::Greater || c.mode == Mode::Less) && type == ParamType::Float);
    if (!fits) {
        fail(cplace + ".mode", std::string("mode ") + ModeName(c.mode) + " does not apply to the " + TypeName(type) +
                                   " \"" + c.parameter + "\"");
        return -1;
    }
    if ((c.mode == Mode::Greater || c.mode == Mode::Less) && !std::isfinite(c.threshold)) {
        fail(cplace + ".threshold", "the threshold must be a finite number");
        return -1;
    }
    return it->second;
}

void Animator::Rebind() {
    Runtime& old = rt();
    if (old.evaluating) {  // from an event handler: after this step
        old.rebindPending = true;
        return;
    }
    // The bones keep their slots and the rest rotations found first: they are not the pose read now.
    auto fresh = std::make_unique<Runtime>();
    // The new tables start with the old bone paths in the same order, so the new bone list is at
    // least as long as the old one and index i means the same bone in both. Parameter values and
    // playback start again from their defaults.
    fresh->Use(BuildGraph(true, &old.graph->bonePaths), true);
    for (size_t i = 0; i < old.bones.size(); ++i) fresh->bones[i] = std::move(old.bones[i]);
    fresh->rootCaptured = old.rootCaptured;
    fresh->rootApplied = old.rootApplied;
    fresh->restLocalPosition = old.restLocalPosition;
    // Destroys the old Runtime, so the reference taken at the top must not be used after this.
    runtime_.get() = std::move(fresh);
}

// The list belongs to the current tables; copy it if it is needed after a Rebind.
const std::vector<std::string>& Animator::graphErrors() const { return rt().graph->errors; }

// ---- parameters -----------------------------------------------------------------------------------

int Animator::StringToHash(const std::string& name) {
    // Numbers names in order of first use, with no hashing: "Speed" then "Jump" give 0 and 1, and
    // "Speed" again gives 0. The numbers depend on call order, so they must not be saved between
    // runs.
    ParameterNames& n = Names();
    std::lock_guard<std::mutex> lock(n.mutex);
    auto [it, added] = n.ids.emplace(name, static_cast<int>(n.names.size()));
    if (added) n.names.push_back(name);
    return it->second;
}

void Animator::SetFloat(int id, float value) {
    if (auto* p = rt().FindParam(*this, id, "SetFloat", {ParamType::Float})) p->f = value;
}

float Animator::GetFloat(int id) const {
    auto* p = rt().FindParam(*this, id, "GetFloat", {ParamType::Float});
    return p ? p->f : 0.0f;
}

void Animator::SetBool(int id, bool value) {
    if (auto* p = rt().FindParam(*this, id, "SetBool", {ParamType::Bool})) p->b = value;
}

bool Animator::GetBool(int id) const {
    // A Trigger may be read here too: it is true from SetTrigger until something clears it.
    auto* p = rt().FindParam(*this, id, "GetBool", {ParamType::Bool, ParamType::Trigger});
    return p && p->b;
}

void Animator::SetTrigger(int id) {
    // Stays set until a transition that tests it is taken, ResetTrigger is called or playback is
    // reset, so it can wait many frames for its transition.
    if (auto* p = rt().FindParam(*this, id, "SetTrigger", {ParamType::Trigger})) p->b = true;
}

void Animator::ResetTrigger(int id) {
    if (auto* p = rt().FindParam(*this, id, "ResetTrigger", {ParamType::Trigger})) p->b = false;
}

void Animator::SetFloat(const std::string& name, float value) {
    // The calls by name search the graph's map each time; those by id do so once per Runtime.
    if (auto* p = rt().FindParam(*this, name, "SetFloat", {ParamType::Float})) p->f = value;
}

float Animator::GetFloat(const std::string& name) const {
    auto* p = rt().FindParam(*this, name, "GetFloat", {ParamType::Float});
    return p ? p->f : 0.0f;
}

void Animator::SetBool(const std::string& name, bool value) {
    if (auto* p = rt().FindParam(*this, name, "SetBool", {ParamType::Bool})) p->b = value;
}

bool Animator::GetBool(const std::string& name) const {
    auto* p = rt().FindParam(*this, name, "GetBool", {ParamType::Bool, ParamType::Trigger});
    return p && p->b;
}

void Animator::SetTrigger(const std::string& name) {
    if (auto* p = rt().FindParam(*this, name, "SetTrigger", {ParamType::Trigger})) p->b = true;
}

void Animator::ResetTrigger(const std::string& name) {
    if (auto* p = rt().FindParam(*this, name, "ResetTrigger", {ParamType::Trigger})) p->b = false;
}

// Gives no warning, so callers can test for a parameter before setting it.
bool Animator::HasParameter(const std::string& name) const { return rt().graph->paramIndex.count(name) > 0; }

// ---- states ---------------------------------------------------------------------------------------

void Animator::StartState(Runtime& r, int state, float normalizedTime, float fadeSeconds) {
    if (fadeSeconds > 0 && r.current.state >= 0) {
        // An interrupted cross-fade continues from the state it was fading into.
        r.previous = r.current;
        // The state fading out gets an empty time step, so no event of it fires twice.
        r.previous.prevTime = r.previous.time;
        r.fading = true;
        r.fadeElapsed = 0;
        r.fadeDuration = fadeSeconds;
    } else {
        r.fading = false;
    }
    // Normalized time is scaled by the state's length: 0.25 of a 1.2 second clip starts at 0.3
    // seconds. Both times are set to it, so events before the start point do not fire.
    double t = static_cast<double>(normalizedTime) * r.graph->Length(state);
    r.current = {state, t, t};
    // Also raised when the same state is started again, which a comparison of state indices would
    // miss.
    ++r.serial;
}

void Animator::ResetPlayback(Runtime& r, bool resetParameters) {
    for (size_t i = 0; i < r.values.size(); ++i) {
        const Graph::Param& p = r.graph->params[i];
        Runtime::Value& v = r.values[i];
        // Triggers are cleared in every reset, so an old request cannot fire after the animator is
        // enabled again. Floats and Bools keep their values unless resetParameters is set.
        if (p.type == ParamType::Trigger) v.b = false;
        if (resetParameters) {
            v.f = p.defaultFloat;
            v.b = p.defaultBool;
        }
    }
    r.fading = false;
    r.current = {r.graph->defaultState, 0, 0};
    ++r.serial;
}

namespace {
std::string StripLayer(const std::string& name) {
    static const std::string prefix = "Base Layer.";
    // "Base Layer.Run" becomes "Run". A name without the prefix, or shorter than it, comes back
    // unchanged.
    return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}
}  // namespace

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    // A fade of 0 seconds makes StartState switch at once.
    CrossFadeInFixedTime(stateName, 0, layer, normalizedTime);
}

void Animator::CrossFadeInFixedTime(const std::string& stateName, float seconds, int layer, float normalizedTime) {
    Runtime& r = rt();
    const char* call = seconds > 0 ? "CrossFadeInFixedTime" : "Play";
    // Both -1 and 0 mean the single layer; a request for another one is refused, and the current
    // state plays on.
    if (layer != -1 && layer != 0) {
        Log::Warning(Where() + ": " + call + ": layer " + std::to_string(layer) + " does not exist (the animator has one layer)");
        return;
    }
    auto it = r.graph->stateIndex.find(StripLayer(stateName));
    if (it == r.graph->stateIndex.end()) {
        Log::Warning(Where() + ": " + call + ": no state named \"" + stateName + "\"");
        return;
    }
    // A time that is not finite would spread into the playback time and the pose, so it becomes
    // the start of the state.
    if (!std::isfinite(normalizedTime)) normalizedTime = 0;
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    StartState(r, it->second, normalizedTime, seconds);
}

std::string Animator::GetCurrentStateName() const {
    Runtime& r = rt();
    return r.current.state >= 0 ? r.graph->states[static_cast<size_t>(r.current.state)].name : std::string();
}

bool Animator::IsInState(const std::string& stateName) const {
    Runtime& r = rt();
    // During a cross-fade this is the state being faded into, since StartState makes the new state
    // current at once.
    return r.current.state >= 0 && r.graph->states[static_cast<size_t>(r.current.state)].name == StripLayer(stateName);
}

bool Animator::IsInTransition(int) const { return rt().fading; }

float Animator::GetCurrentStateNormalizedTime() const {
    Runtime& r = rt();
    if (r.current.state < 0) return 0;
    // Whole loops are counted: a 1.2 second state at 3.0 seconds gives 2.5.
    return static_cast<float>(r.current.time / r.graph->Length(r.current.state));
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int) const {
    Runtime& r = rt();
    AnimatorStateInfo info;
    if (r.current.state < 0) return info;
    info.name = r.graph->states[static_cast<size_t>(r.current.state)].name;
    info.normalizedTime = GetCurrentStateNormalizedTime();
    info.length = static_cast<float>(r.graph->Length(r.current.state));
    info.speed = r.Speed(r.current.state);
    info.loop = r.graph->Loops(r.current.state);
    return info;
}

// ---- enabling -------------------------------------------------------------------------------------

void Animator::Register(bool on) {
    if (*registered_ == on) return;
    Engine* engine = Engine::Current();
    AnimationSystem* system = engine ? engine->GetSystem<AnimationSystem>() : nullptr;
    // The flag stays false here, so the next enabling tries again.
    if (on && !system) {
        Log::Error(Where() + ": no animation system is installed (InstallAnimation); the animator does not play");
        return;
    }
    if (system) {
        if (on)
            system->Add(this);
        else
            system->Remove(this);
    }
    *registered_ = on;
}

void Animator::OnEnable() {
    if (auto& r = runtime_.get(); r && r->resetOnEnable) {
        ResetPlayback(*r, false);
        r->resetOnEnable = false;
    }
    // The view's answer from before it was switched off is old (a ragdoll getting up now needs the
    // full rate): it is asked again on the first frame.
    if (auto& r = runtime_.get()) r->viewRetestIn = 0;
    Register(true);
}

void Animator::OnDisable() {
    Register(false);
    // The reset waits for the next OnEnable, so a disabled animator still reports the state it
    // stopped in.
    if (auto& r = runtime_.get()) r->resetOnEnable = !keepAnimatorStateOnDisable;
}

// ---- the animation step ---------------------------------------------------------------------------

void Animator::Evaluate(float deltaTime, const ViewTest* viewTest) {
    Runtime& r = rt();
    if (r.current.state < 0) return;
    bool seen = true;
    if (viewTest && *viewTest) {
        // Asked on one frame in kOffViewPoseInterval, a different one from animator to animator.
        if (r.viewRetestIn <= 0) {
            r.viewSeen = (*viewTest)(*this);
            r.viewRetestIn = r.viewAsked ? kOffViewPoseInterval : 1 + (GetInstanceID() & 0x7fffffff) % kOffViewPoseInterval;
            r.viewAsked = true;
        }
        --r.viewRetestIn;
        seen = r.viewSeen;
    }
    RefBase alive(this);
    r.evaluating = true;

    double step = static_cast<double>(deltaTime) * (std::isfinite(speed) ? speed : 0.0f);
    r.current.prevTime = r.current.time;
    r.current.time += step * r.Speed(r.current.state);
    r.prevFadeElapsed = r.fadeElapsed;
    if (r.fading) {
        r.previous.prevTime = r.previous.time;
        r.previous.time += step * r.Speed(r.previous.state);
        r.fadeElapsed += static_cast<float>(std::max(0.0, step));
    }

    // Events of the state fading out, then of the current one. A handler may change the state,
    // disable the animator or destroy the object; the step stops short where it must.
    uint32_t serial = r.serial;
    bool go = !r.fading || FireStateEvents(r, true);
    if (!alive.IsAlive()) return;
    if (go && r.serial == serial) FireStateEvents(r, false);
    if (!alive.IsAlive()) return;  // the handler destroyed this animator: nothing more to touch

    if (r.fading && r.fadeElapsed >= r.fadeDuration) r.fading = false;
    if (isActiveAndEnabled()) {
        int t = FindTransition(r);
        if (t >= 0) TakeTransition(r, t);
        // Off view the bones are posed on every kOffViewPoseInterval-th frame only (the clock, events and
        // transitions above still run every frame); back in view they are posed at once.
        r.poseBehind = !seen && ++r.framesSincePose < kOffViewPoseInterval;
        if (!r.poseBehind) {
            r.framesSincePose = 0;
            WritePose(r);
        }
    }
    r.evaluating = false;
    if (r.rebindPending) {
        r.rebindPending = false;
        Rebind();
    }
}

void Animator::CatchUpPose() {
    Runtime* r = runtime_.get().get();
    if (!r || !r->poseBehind || r->current.state < 0) return;
    r->poseBehind = false;
    r->framesSincePose = 0;
    if (!r->evaluating) {
        WritePose(*r);
        return;
    }
    // Asked from an event handler: the clocks have already moved on this frame, and the bones are to
    // show where the last frame left them.
    const Runtime::Playback current = r->current, previous = r->previous;
    const float fade = r->fadeElapsed;
    r->current.time = r->current.prevTime;
    r->previous.time = r->previous.prevTime;
    r->fadeElapsed = r->prevFadeElapsed;
    WritePose(*r);
    r->current = current;
    r->previous = previous;
    r->fadeElapsed = fade;
}

bool Animator::FireStateEvents(Runtime& r, bool previous) {
    // Copied because a handler may start another state and overwrite the original. The return
    // value tells Evaluate whether the step may go on.
    const Runtime::Playback pb = previous ? r.previous : r.current;
    const AnimationClip* clip = r.graph->Clip(pb.state);
    if (!clip || clip->events.empty() || !(clip->length > 0) || pb.time == pb.prevTime) return true;

    // Event instances in [lo, hi) of the state's timeline, in the order time passed them.
    double lo = std::min(pb.prevTime, pb.time), hi = std::max(pb.prevTime, pb.time);
    double len = clip->length;
    std::vector<std::pair<double, AnimationEvent>> due;  // copies: a handler may change the clip
    if (clip->isLooping) {
        // For a length of 1 and an event at 0.4, a step from 0.9 to 2.5 visits loops 0 to 2 and
        // fires at 1.4 and 2.4.
        long k0 = static_cast<long>(std::floor(lo / len)), k1 = static_cast<long>(std::floor(hi / len));
        // When one step covers too many loops, the oldest ones are dropped.
        if (k1 - k0 > kMaxLoopsPerFrame) k0 = k1 - kMaxLoopsPerFrame;
        for (long k = k0; k <= k1; ++k)
            for (const auto& e : clip->events) {
                double t = static_cast<double>(k) * len + e.time;
                // The end is left out so that an event on a frame boundary fires once: for one at
                // 0.4, the step from 0.3 to 0.4 skips it and the next step fires it.
                if (t >= lo && t < hi) due.emplace_back(t, e);
            }
    } else {
        // State time runs on past the end of a clip that does not loop, so an event exactly at the
        // length still fires.
        for (const auto& e : clip->events)
            if (e.time >= lo && e.time < hi) due.emplace_back(e.time, e);
    }
    if (due.empty()) return true;
    bool forward = pb.time > pb.prevTime;
    // The stable sort keeps events of equal time in the order the clip lists them. Backward play
    // fires the later ones first.
    std::stable_sort(due.begin(), due.end(), [forward](const auto& a, const auto& b) {
        return forward ? a.first < b.first : a.first > b.first;
    });

    RefBase alive(this), clipAlive(clip);
    uint32_t serial = r.serial;
    for (const auto& [time, e] : due) {
        Dispatch(r, e.functionName, e.intParameter, *clip);
        // A handler that changes the state, disables the animator or destroys the animator or clip
        // cancels the remaining events.
        if (!alive.IsAlive() || !clipAlive.IsAlive() || r.serial != serial || !isActiveAndEnabled()) return false;
    }
    return true;
}

void Animator::Dispatch(Runtime& r, const std::string& function, int argument, const AnimationClip& clip) {
    GameObject* go = gameObject();
    if (!go) return;
    // Collected before the first call because a handler may add or remove components during the
    // loop. The references let a receiver destroyed by an earlier one be skipped.
    std::vector<Ref<Behaviour>> receivers;
    for (const auto& c : go->components())
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->GetType().FindMethod(function)) receivers.emplace_back(b);
    if (receivers.empty()) {
        std::string message = Where() + ": animation event \"" + function + "\" of clip \"" +
                              (clip.assetPath.empty() ? std::string("(unnamed)") : clip.assetPath) +
                              "\" has no receiver: no behaviour on \"" + go->name + "\" has that method";
        if (r.warned.insert(message).second) Log::Error(message);
        return;
    }
    for (auto& b : receivers)
        if (b) b->CallMethod(function, argument);
}

int Animator::FindTransition(Runtime& r) const {
    const Runtime::Playback& cur = r.current;
    double len = r.graph->Length(cur.state);
    // The position before and after this step, in lengths of the state with whole loops counted.
    double n0 = cur.prevTime / len, n1 = cur.time / len;
    bool loops = r.graph->Loops(cur.state);
    auto exitReached = [&](float e) {
        if (!loops || e >= 1) return n1 >= e;
        // Each loop from exit time to its end; a long step that jumped over that window counts too.
        double frac = n1 - std::floor(n1);
        // k is the last loop whose exit point was passed. With exit time 0.9 and a step from 0.85
        // to 1.05, k is 0 and 0.9 lies after 0.85, so the exit counts although the window has
        // closed. From 0.95 to 1.05 it does not.
        double k = std::floor(n1 - e);
        return (n1 >= e && frac >= e) || (k >= 0 && k + e > n0);
    };
    auto holds = [&](const Graph::Condition& c) {
        const Runtime::Value& p = r.values[static_cast<size_t>(c.param)];
        switch (c.mode) {
            case Mode::If: return p.b;
            case Mode::IfNot: return !p.b;
            case Mode::Greater: return p.f > c.threshold;
            case Mode::Less: return p.f < c.threshold;
        }
        return false;
    };
    // Transitions from any state are tried first, then those of the current state. Within a pass
    // the first match in list order wins.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < r.graph->transitions.size(); ++i) {
            const auto& t = r.graph->transitions[i];
            if (pass == 0 ? t.from != -1 : t.from != cur.state) continue;
            // Without this, an any-state transition whose condition stays true would restart its
            // own target on every frame.
            if (t.from == -1 && t.to == cur.state && !t.canTransitionToSelf) continue;
            if (t.hasExitTime && !exitReached(t.exitTime)) continue;
            // An empty list holds, so a transition with only an exit time is taken as soon as that
            // is reached.
            if (std::all_of(t.conditions.begin(), t.conditions.end(), holds)) return static_cast<int>(i);
        }
    return -1;
}

void Animator::TakeTransition(Runtime& r, int index) {
    const Graph::Transition& t = r.graph->transitions[static_cast<size_t>(index)];
    // Only the triggers this transition tests are used up; others stay set for later transitions.
    for (const auto& c : t.conditions)
        if (r.graph->params[static_cast<size_t>(c.param)].type == ParamType::Trigger) r.values[static_cast<size_t>(c.param)].b = false;
    StartState(r, t.to, t.offset, t.duration);
}

Transform* Animator::ResolveBone(Runtime& r, size_t index) {
    Runtime::Bone& bone = r.bones[index];
    const std::string& path = r.graph->bonePaths[index];
    // The usual path: a bone found once is not searched for again while its transform exists.
    if (Transform* t = bone.transform.get()) return t;
    if (bone.transform.IsDangling()) {  // destroyed: look for its replacement right away
        bone.transform = nullptr;
        bone.retryIn = 0;
    }
    if (bone.retryIn > 0) {
        --bone.retryIn;
        return nullptr;
    }
    Transform* t = path.empty() ? transform() : transform()->Find(path);
    if (!t) {
        if (!bone.warned) {
            bone.warned = true;
            Log::Warning(Where() + ": no bone \"" + path + "\" below \"" + gameObject()->name + "\"");
        }
        // A bone that existed before is searched for on each frame, so a replacement is picked up
        // quickly. One never seen waits, which saves a search of the hierarchy per frame.
        bone.retryIn = bone.found ? 0 : kMissingBoneRetryFrames;
        return nullptr;
    }
    bone.transform = t;
    // A replacement keeps the first rest rotation, since its own may differ from the pose the
    // blends return to.
    if (!bone.found) bone.rest = t->localRotation();
    bone.found = true;
    return t;
}

void Animator::WritePose(Runtime& r) {
    const AnimationClip* clipA = r.graph->Clip(r.current.state);
    const AnimationClip* clipB = r.fading ? r.graph->Clip(r.previous.state) : nullptr;
    // Both bindings brought up to date before either is read: that may replace the graph.
    if (clipA) r.EnsureBound(*clipA);
    if (clipB) r.EnsureBound(*clipB);
    // Fetched only now, because the pointers lead into the graph that the calls above may have
    // replaced.
    const Graph::Binding* bindA = clipA ? r.graph->FindBinding(*clipA) : nullptr;
    const Graph::Binding* bindB = clipB ? r.graph->FindBinding(*clipB) : nullptr;
    float timeA = clipA ? clipA->ClipTime(r.current.time) : 0.0f;
    float timeB = clipB ? clipB->ClipTime(r.previous.time) : 0.0f;
    bool blend = r.fading && r.fadeDuration > 0;
    // w is the share of the current state: 0.1 seconds into a fade of 0.25 gives 0.4. Without a
    // fade it is 1.
    float w = blend ? std::clamp(r.fadeElapsed / r.fadeDuration, 0.0f, 1.0f) : 1.0f;

    // Covers the bones of every bound clip, not just the playing one. A bone the current clip
    // leaves out goes back to rest and does not keep the last state's rotation.
    for (size_t b = 0; b < r.bones.size(); ++b) {
        Transform* t = ResolveBone(r, b);
        if (!t) continue;
        const Quaternion& rest = r.bones[b].rest;
        int ca = Graph::CurveOf(bindA, b);
        Quaternion q = ca >= 0 ? clipA->SampleRotation(static_cast<size_t>(ca), timeA) : rest;
        if (blend) {
            int cb = Graph::CurveOf(bindB, b);
            Quaternion from = cb >= 0 ? clipB->SampleRotation(static_cast<size_t>(cb), timeB) : rest;
            q = posemath::SlerpUnit(from, q, w);
        }
        t->SetLocalRotation(q);
    }

    // The root offset moves this object from where it stood when first animated.
    bool rootA = clipA && clipA->hasRootOffset(), rootB = blend && clipB && clipB->hasRootOffset();
    Transform* self = transform();
    if (rootA || rootB) {
        // Captured once, before the first offset is applied. Reading it again later would add the
        // offset to an already displaced position.
        if (!r.rootCaptured) {
            r.rootCaptured = true;
            r.restLocalPosition = self->localPosition();
        }
        Vector3 off = rootA ? clipA->SampleRootOffset(timeA) : Vector3::zero();
        // A clip without an offset counts as zero, so the object glides: fading from an offset of
        // 1 to a clip with none, at w = 0.25, leaves 0.75.
        if (blend) off = Vector3::Lerp(rootB ? clipB->SampleRootOffset(timeB) : Vector3::zero(), off, w);
        self->SetLocalPosition(r.restLocalPosition + off);
        r.rootApplied = true;
    } else if (r.rootApplied) {
        // Done once when the last offset ends; after that the position is left alone and other
        // code may move the object.
        self->SetLocalPosition(r.restLocalPosition);
        r.rootApplied = false;
    }
}

void Animator::CheckAsset(AssetCheck& check) const {
    // The graph as it will be read when the animator is first used: a mistake there refuses the file
    // instead of leaving part of the graph out at play.
    const std::shared_ptr<const Graph> graph = BuildGraph(false);
    for (const auto& [field, problem] : graph->problems) check.Error("." + field, problem);
    // Every event of a clip it plays reaches a behaviour on its object.
    std::set<std::string> unheard;
    for (size_t i = 0; i < states.size(); ++i)
        if (const AnimationClip* clip = states[i].motion.get())
            for (const auto& e : clip->events) {
                bool heard = false;
                for (const auto& c : gameObject()->components())
                    if (auto* b = dynamic_cast<const Behaviour*>(c.get()); b && b->GetType().FindMethod(e.functionName)) heard = true;
                if (!heard && unheard.insert(e.functionName).second)
                    check.Error(".states[" + std::to_string(i) + "].motion",
                                "animation event \"" + e.functionName + "\" of clip " + clip->assetPath +
                                    " has no receiver: no behaviour on \"" + gameObject()->name + "\" has that method");
            }
    std::set<std::pair<const AnimationClip*, std::string>> reported;
    for (size_t i = 0; i < states.size(); ++i) {
        const AnimationClip* clip = states[i].motion.get();
        if (!clip) continue;
        for (const auto& curve : clip->rotationCurves) {
            if (curve.path.empty() || transform()->Find(curve.path)) continue;
            if (!reported.insert({clip, curve.path}).second) continue;
            check.Warning(".states[" + std::to_string(i) + "].motion",
                          "clip " + clip->assetPath + " animates \"" + curve.path + "\", which is not below \"" +
                              gameObject()->name + "\"; that curve is left out");
        }
    }
}

}  // namespace platform
