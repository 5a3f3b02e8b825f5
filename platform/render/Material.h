#pragma once
#include <string>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Color.h"
#include "platform/render/Vector2.h"

namespace platform {

// A named float property of a material ("_Glossiness", "_Cutoff"...).
struct MaterialFloat {
    PLATFORM_REFLECT_STRUCT(MaterialFloat)
public:
    std::string name;
    float value = 0;
};

// A named colour property besides the main colour ("_EmissionColor"...).
struct MaterialColor {
    PLATFORM_REFLECT_STRUCT(MaterialColor)
public:
    std::string name;
    Color value;
};

// How a surface looks: a shader name, a main colour and texture, and named properties. Loaded from
// JSON like any data asset. Property names follow the shader convention: "_Color" is `color`,
// "_MainTex" is `mainTexture` with `mainTextureOffset` / `mainTextureScale`.
class Material : public Asset {
    PLATFORM_REFLECT(Material, Asset)
public:
    Material() = default;
    Material(const Material&) = default;

    std::string shader = "Standard";
    Color color = Color::white();
    std::string mainTexture;  // texture resource name; empty for none
    Vector2 mainTextureOffset;
    Vector2 mainTextureScale = Vector2::one();
    std::vector<MaterialFloat> floats;
    std::vector<MaterialColor> colors;

    // Whether the material has a property of that name ("_Color" and "_MainTex" always exist).
    bool HasProperty(const std::string& name) const;

    // "_Color" reads and writes `color`. Reading a colour the material lacks logs an error naming the
    // material and the property and gives clear black; writing one adds it.
    Color GetColor(const std::string& name) const;
    void SetColor(const std::string& name, const Color& value);
    // Reading a float the material lacks logs an error and gives 0; writing one adds it.
    float GetFloat(const std::string& name) const;
    void SetFloat(const std::string& name, float value);
    // Only "_MainTex" has an offset and scale; other names log an error (and read as zero offset / unit scale).
    Vector2 GetTextureOffset(const std::string& name) const;
    void SetTextureOffset(const std::string& name, const Vector2& value);
    Vector2 GetTextureScale(const std::string& name) const;
    void SetTextureScale(const std::string& name, const Vector2& value);

    // Sets this material's colours and floats between a's and b's (t clamped to [0, 1]). Named
    // properties are blended where both have them; the others keep this material's values.
    void Lerp(const Material& a, const Material& b, float t);

    // The colour / float of that name, or null when the material has none.
    const Color* FindColor(const std::string& name) const;
    const float* FindFloat(const std::string& name) const;

    // For messages: the resource path, or "(unnamed material)".
    std::string DisplayName() const;

    // Refuses property lists with empty or repeated names.
    void OnLoaded(const std::string& file) override;

    static inline const std::string kColor = "_Color";
    static inline const std::string kMainTex = "_MainTex";
};

}  // namespace platform
