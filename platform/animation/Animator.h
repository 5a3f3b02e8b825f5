#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimatorGraph.h"
#include "platform/animation/ResetOnCopy.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// What GetCurrentAnimatorStateInfo reports about the state being played.
struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0;  // loops counted: 2.25 is a quarter into the third loop
    float length = 0;          // seconds of the clip (1 for a state without one)
    float speed = 1;           // the state's speed with its speed parameter applied
    bool loop = false;
    bool IsName(const std::string& n) const { return n == name; }
};

// Plays a state machine of animation clips on the bones below its object (one layer).
//
// Every frame the animation pass advances the current state by deltaTime * speed * the state's
// speed (times its speed parameter), fires the clip events that time crossed, takes the first
// transition whose conditions hold (the "Any" transitions first, then the current state's, in list
// order; a transition consumes the triggers it tests), and writes each animated bone's local
// rotation, cross-fading between the old and new state while a transition lasts. Bones are found by
// path below this object once and looked up again when destroyed. Bones that the state being played
// does not animate return to the rotation they had when first found.
//
// Events call the named reflected method on every behaviour of this object that has one.
// A disabled animator leaves the bones as they are; enabled again it restarts from the default state
// unless keepAnimatorStateOnDisable.
//
// The graph fields are read when the animator is first used; call Rebind after changing them later.
// The tables read from them (states, transitions, parameters, clip bindings) are shared by the copies
// of one template while a copy's fields are still the ones the tables were read from; what each copy
// plays (parameter values, states, bones) is its own.
// Graph mistakes (unknown states or parameters, conditions that do not fit their parameter) are
// logged as errors naming the animator and the field, and the faulty part is left out.
class Animator : public Behaviour {
    PLATFORM_REFLECT(Animator, Behaviour)
public:
    Animator();
    Animator(const Animator&);
    ~Animator() override;

    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorState> states;
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorStateTransition> transitions;
    float speed = 1;
    bool keepAnimatorStateOnDisable = false;

    // ---- parameters. An unknown name or a parameter of another type logs a warning (once per name).
    // Each call also takes the id of the name from StringToHash: resolved once (keep it in a static),
    // it spares the name lookup on calls made every step.
    static int StringToHash(const std::string& name);
    void SetFloat(int id, float value);
    float GetFloat(int id) const;
    void SetBool(int id, bool value);
    bool GetBool(int id) const;
    void SetTrigger(int id);
    void ResetTrigger(int id);
    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    void SetBool(const std::string& name, bool value);
    bool GetBool(const std::string& name) const;  // also tells whether a trigger is set
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool HasParameter(const std::string& name) const;

    // ---- states
    // Jumps to the state at once (no cross-fade) at `normalizedTime` of its clip. Layer -1 or 0 is the
    // one layer; "Base Layer.Run" names the state "Run" too. An unknown state logs a warning.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
    // Cross-fades to the state over `seconds`.
    void CrossFadeInFixedTime(const std::string& stateName, float seconds, int layer = -1, float normalizedTime = 0);
    std::string GetCurrentStateName() const;  // empty without states
    bool IsInState(const std::string& stateName) const;
    bool IsInTransition(int layer = 0) const;
    float GetCurrentStateNormalizedTime() const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;

    // Reads the graph fields again and restarts from the default state with default parameters.
    void Rebind();
    // Warns, when the template is read, of each clip curve that names a bone this object does not
    // have (the clip plays without it).
    void CheckAsset(AssetCheck& check) const override;
    // The graph mistakes found when the graph was read.
    const std::vector<std::string>& graphErrors() const;

    // One step of the animation pass: advance, events, transitions, pose. With a view test, an
    // animator it finds out of view advances, fires its events and takes its transitions as always but
    // writes its pose only on every kOffViewPoseInterval-th frame. The test is asked again every
    // kOffViewPoseInterval frames (the test's margin covers what a figure moves meanwhile).
    using ViewTest = std::function<bool(const Animator&)>;
    void Evaluate(float deltaTime, const ViewTest* viewTest = nullptr);
    static constexpr int kOffViewPoseInterval = 4;
    // Poses the bones as the last evaluation left the state, when they were left behind out of view:
    // for what is about to read them (a ragdoll taking over), which then finds what an animator in
    // view would have left.
    void CatchUpPose();

    void OnEnable() override;
    void OnDisable() override;

    struct Graph;
    struct Runtime;

private:
    Runtime& rt() const;
    std::string Where() const;
    // Reads the graph fields into tables, one stage each; mistakes go to BuildError (and the log when
    // `log`). A rebuild passes the bone paths of the graph it replaces, so the bones keep their slots.
    std::shared_ptr<Graph> BuildGraph(bool log, const std::vector<std::string>* bonePaths = nullptr) const;
    void BuildParameters(Graph& g, bool log) const;
    void BuildStates(Graph& g, bool log) const;
    void BuildTransitions(Graph& g, bool log) const;
    // The parameter index of a transition condition, or -1 (logged) when the condition does not fit.
    int CheckCondition(Graph& g, bool log, const AnimatorCondition& c, const std::string& place) const;
    void BuildError(Graph& g, bool log, const std::string& place, const std::string& problem) const;
    // The tables a copy of this animator starts from: the ones it plays, or else the ones read for
    // copies and kept here.
    std::shared_ptr<const Graph> GraphForCopies() const;
    void WarnOnce(Runtime& r, const std::string& message) const;
    void StartState(Runtime& r, int state, float normalizedTime, float fadeSeconds);
    void ResetPlayback(Runtime& r, bool resetParameters);
    bool FireStateEvents(Runtime& r, bool previous);
    void Dispatch(Runtime& r, const std::string& function, int argument, const AnimationClip& clip);
    int FindTransition(Runtime& r) const;
    void TakeTransition(Runtime& r, int index);
    void WritePose(Runtime& r);
    Transform* ResolveBone(Runtime& r, size_t bone);
    void Register(bool on);

    mutable ResetOnCopy<std::unique_ptr<Runtime>> runtime_;
    ResetOnCopy<bool> registered_;
    // For a copy: the original's tables, used when first played if the fields still match them. For an
    // original: the tables read for its copies.
    mutable std::shared_ptr<const Graph> graphFromOriginal_;
};

}  // namespace platform
