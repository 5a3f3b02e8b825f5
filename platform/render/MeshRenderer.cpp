/*
 * Works out which material, colour and float a primitive is drawn with, and keeps the private
 * material copies behind that. The copies sit in instances_, matched by index to sharedMaterials,
 * and each remembers the material it was made from. Lookups go through CurrentInstance, which
 * ignores a copy whose source has left the slot, so sharedMaterials can be assigned directly
 * without telling the renderer. InstanceFor makes a copy on demand, while the const Effective
 * methods only read. Enabling enters the renderer in the render world's list; disabling or
 * destroying it takes it out.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/GameObject.h"

namespace platform {

PLATFORM_DEFINE_TYPE(MeshRenderer)
void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("sharedMaterials", &MeshRenderer::sharedMaterials)
        .Field("shape", &MeshRenderer::shape)
        .Field("size", &MeshRenderer::size)
        .Field("center", &MeshRenderer::center)
        .Property("color", &MeshRenderer::DumpColor);
}

MeshRenderer::MeshRenderer(const MeshRenderer& o)
    : Renderer(o),
      sharedMaterials(o.sharedMaterials),
      shape(o.shape),
      size(o.size),
      center(o.center),
      colorOverrides_(o.colorOverrides_),
      floatOverrides_(o.floatOverrides_) {
    instances_.resize(o.instances_.size());
    for (size_t i = 0; i < o.instances_.size(); ++i) {
        if (!o.instances_[i].material) continue;
        // Cloned, not shared, so editing the new renderer's materials leaves the original alone.
        // The source goes along with it, or the clone would count as out of date.
        instances_[i].material = std::make_unique<Material>(*o.instances_[i].material);
        instances_[i].source = o.instances_[i].source;
    }
}

MeshRenderer::~MeshRenderer() {
    if (slot_.world) slot_.world->Unregister(this);
}

void MeshRenderer::OnEnable() {
    if (RenderWorld* w = RenderWorld::Find()) w->Register(this);
}

void MeshRenderer::OnDisable() {
    if (slot_.world) slot_.world->Unregister(this);
}

Material* MeshRenderer::sharedMaterial() const { return sharedMaterials.empty() ? nullptr : sharedMaterials[0].get(); }

void MeshRenderer::SetSharedMaterial(Material* m) {
    if (sharedMaterials.empty())
        sharedMaterials.emplace_back(m);
    else
        sharedMaterials[0] = m;
    // CurrentInstance alone would not do here: setting the same material again matches the old
    // source, and the edited copy would stay in force. Pointers from an earlier material() call
    // die with the copy.
    if (!instances_.empty()) instances_[0] = Instance{};
}

const Material* MeshRenderer::CurrentInstance(size_t index) const {
    if (index >= instances_.size() || !instances_[index].material) return nullptr;
    const Object* shared = index < sharedMaterials.size() ? sharedMaterials[index].get() : nullptr;
    // Null counts as a source too: a default copy made for an empty slot stays current until a
    // material is put there.
    return instances_[index].source.GetObject() == shared ? instances_[index].material.get() : nullptr;
}

bool MeshRenderer::HasMaterialInstance(size_t index) const { return CurrentInstance(index) != nullptr; }

Material* MeshRenderer::InstanceFor(size_t index) {
    if (const Material* current = CurrentInstance(index)) return const_cast<Material*>(current);
    // Growing the vector moves the entries but not the heap-held materials, so pointers already
    // handed out for other slots stay valid; materials() relies on this.
    if (instances_.size() <= index) instances_.resize(index + 1);
    Material* shared = index < sharedMaterials.size() ? sharedMaterials[index].get() : nullptr;
    Instance& inst = instances_[index];
    // Replacing an outdated copy destroys it, along with the validity of pointers to it.
    inst.material = shared ? std::make_unique<Material>(*shared) : std::make_unique<Material>();
    inst.material->assetPath = (shared ? shared->DisplayName() : std::string("Default")) + " (Instance)";
    inst.source.SetObject(shared);
    return inst.material.get();
}

Material* MeshRenderer::material() { return InstanceFor(0); }

std::vector<Material*> MeshRenderer::materials() {
    std::vector<Material*> out;
    // With no shared materials there is still slot 0, which gets a default copy.
    size_t n = sharedMaterials.empty() ? 1 : sharedMaterials.size();
    for (size_t i = 0; i < n; ++i) out.push_back(InstanceFor(i));
    return out;
}

const Material* MeshRenderer::EffectiveMaterial(size_t index) const {
    if (const Material* inst = CurrentInstance(index)) return inst;
    return index < sharedMaterials.size() ? sharedMaterials[index].get() : nullptr;
}

// ---- property block

void MeshRenderer::SetPropertyBlockColor(const std::string& name, const Color& value) {
    for (auto& o : colorOverrides_)
        if (o.name == name) {
            o.value = value;
            return;
        }
    colorOverrides_.push_back({name, value});
}

Color MeshRenderer::GetPropertyBlockColor(const std::string& name) const {
    for (const auto& o : colorOverrides_)
        if (o.name == name) return o.value;
    Log::Error("MeshRenderer on " + (gameObject() ? transform()->GetPath() : std::string("(detached)")) +
               ": no colour override \"" + name + "\"");
    return Color::clear();
}

void MeshRenderer::SetPropertyBlockFloat(const std::string& name, float value) {
    for (auto& o : floatOverrides_)
        if (o.name == name) {
            o.value = value;
            return;
        }
    floatOverrides_.push_back({name, value});
}

float MeshRenderer::GetPropertyBlockFloat(const std::string& name) const {
    for (const auto& o : floatOverrides_)
        if (o.name == name) return o.value;
    Log::Error("MeshRenderer on " + (gameObject() ? transform()->GetPath() : std::string("(detached)")) +
               ": no float override \"" + name + "\"");
    return 0;
}

// Colours and floats are stored apart, so one name may be in both lists; either counts.
bool MeshRenderer::HasPropertyOverride(const std::string& name) const {
    for (const auto& o : colorOverrides_)
        if (o.name == name) return true;
    for (const auto& o : floatOverrides_)
        if (o.name == name) return true;
    return false;
}

void MeshRenderer::ClearPropertyBlock() {
    colorOverrides_.clear();
    floatOverrides_.clear();
}

// Looks at slot 0 only and uses FindColor, since GetColor would log an error for a missing name.
// Once an own copy is current, the shared material is not consulted, even for a name the copy
// lacks.
Color MeshRenderer::EffectiveColor(const std::string& name) const {
    for (const auto& o : colorOverrides_)
        if (o.name == name) return o.value;
    if (const Material* m = EffectiveMaterial(0))
        if (const Color* c = m->FindColor(name)) return *c;
    return Color::white();
}

float MeshRenderer::EffectiveFloat(const std::string& name) const {
    for (const auto& o : floatOverrides_)
        if (o.name == name) return o.value;
    if (const Material* m = EffectiveMaterial(0))
        if (const float* f = m->FindFloat(name)) return *f;
    return 0;
}

}  // namespace platform
