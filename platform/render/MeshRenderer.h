#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace platform {

// The solid a mesh renderer draws: one of the built-in primitives, sized and centred in the object's
// local space.
enum class MeshShape { Box, Sphere, Capsule, Cylinder, Plane };

template <>
struct EnumNames<MeshShape> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"Box", "Sphere", "Capsule", "Cylinder", "Plane"};
};

// Draws a primitive shape with materials.
//
// Materials work as the game expects: `sharedMaterials` are the assets, used by every renderer that
// names them; `material()` gives this renderer its own copy of the first one, made on first access,
// so editing it changes this renderer only. A property block overrides single properties of this
// renderer without any copy (cheap per-object tints). What is drawn: override, else the renderer's
// own copy, else the shared material.
class MeshRenderer : public Renderer {
    PLATFORM_REFLECT(MeshRenderer, Renderer)
public:
    MeshRenderer() = default;
    // A copy keeps the look (shared materials, its own copies of them, overrides) but is not yet
    // registered for drawing.
    MeshRenderer(const MeshRenderer& o);

    std::vector<Ref<Material>> sharedMaterials;
    MeshShape shape = MeshShape::Box;
    Vector3 size = Vector3::one();  // box extents; sphere, capsule and cylinder use x as diameter, y as height
    Vector3 center;

    void OnEnable() override;
    void OnDisable() override;
    ~MeshRenderer() override;

    // The first shared material, or null.
    Material* sharedMaterial() const;
    // Makes `m` the first shared material (adding a slot if there is none); drops this renderer's own
    // copy of the previous one.
    void SetSharedMaterial(Material* m);

    // This renderer's own copy of the first material, made now if needed (from the shared material,
    // or from a default white material when there is none).
    Material* material();
    // Own copies of every shared material slot.
    std::vector<Material*> materials();
    // The same one slot at a time, without building a list: the number of slots (at least 1) and the
    // own copy of slot `index` (made now if needed).
    size_t materialCount() const { return sharedMaterials.empty() ? 1 : sharedMaterials.size(); }
    Material* materialAt(size_t index) { return InstanceFor(index); }
    // Whether slot `index` has an up-to-date own copy (a copy of the material now in that slot).
    bool HasMaterialInstance(size_t index = 0) const;

    // ---- per-renderer overrides (a property block)
    void SetPropertyBlockColor(const std::string& name, const Color& value);
    // The override of that name; clear black (and a logged error) when there is none.
    Color GetPropertyBlockColor(const std::string& name) const;
    void SetPropertyBlockFloat(const std::string& name, float value);
    float GetPropertyBlockFloat(const std::string& name) const;
    bool HasPropertyOverride(const std::string& name) const;
    void ClearPropertyBlock();

    // The colour this renderer draws with for that property: override > own copy > shared material;
    // white when the renderer has no material or the material no such colour.
    Color EffectiveColor(const std::string& name = Material::kColor) const;
    // Same precedence for a float; 0 when nobody defines it.
    float EffectiveFloat(const std::string& name) const;
    // The material whose properties are drawn for slot `index` (own copy if current, else shared), or null.
    const Material* EffectiveMaterial(size_t index = 0) const;

private:
    // An own copy of a shared material, and the material it was copied from: when the slot is later
    // given another material the copy no longer applies.
    struct Instance {
        std::unique_ptr<Material> material;
        RefBase source;
    };
    struct ColorOverride {
        std::string name;
        Color value;
    };
    struct FloatOverride {
        std::string name;
        float value;
    };
    Material* InstanceFor(size_t index);
    const Material* CurrentInstance(size_t index) const;
    Color DumpColor() const { return EffectiveColor(); }

    std::vector<Instance> instances_;
    std::vector<ColorOverride> colorOverrides_;
    std::vector<FloatOverride> floatOverrides_;
};

}  // namespace platform
