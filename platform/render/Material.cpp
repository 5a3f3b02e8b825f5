/*
 * Stores a material's named properties, blends two materials and checks the data once loaded. The
 * main colour has its own field but is reached by name like the entries in the colour list,
 * because getters, setters and Lerp all go through FindColor; floats work the same way through
 * FindFloat. A getter given an unknown name logs an error and returns a fallback, while a setter
 * adds the property. Bad loaded data is refused with an AssetError instead.
 */
#include "platform/render/Material.h"

#include "platform/assets/ContentFile.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/ReflectionCodecs.h"

namespace platform {

PLATFORM_DEFINE_TYPE(MaterialFloat)
void MaterialFloat::Reflect(TypeBuilder<MaterialFloat>& t) {
    t.Field("name", &MaterialFloat::name).Field("value", &MaterialFloat::value);
}

PLATFORM_DEFINE_TYPE(MaterialColor)
void MaterialColor::Reflect(TypeBuilder<MaterialColor>& t) {
    t.Field("name", &MaterialColor::name).Field("value", &MaterialColor::value);
}

PLATFORM_DEFINE_TYPE(Material)
void Material::Reflect(TypeBuilder<Material>& t) {
    t.Field("shader", &Material::shader)
        .Field("color", &Material::color)
        .Field("mainTexture", &Material::mainTexture)
        .Field("mainTextureOffset", &Material::mainTextureOffset)
        .Field("mainTextureScale", &Material::mainTextureScale)
        .Field("floats", &Material::floats)
        .Field("colors", &Material::colors);
}

std::string Material::DisplayName() const { return assetPath.empty() ? "(unnamed material)" : assetPath; }

// The pointer leads into this material, and one into the list can dangle once SetColor appends a
// new entry, so use it at once.
const Color* Material::FindColor(const std::string& name) const {
    // Tested before the list, so a list entry with this name could never be found; OnLoaded
    // rejects such an entry.
    if (name == kColor) return &color;
    for (const auto& c : colors)
        if (c.name == name) return &c.value;
    return nullptr;
}

const float* Material::FindFloat(const std::string& name) const {
    for (const auto& f : floats)
        if (f.name == name) return &f.value;
    return nullptr;
}

bool Material::HasProperty(const std::string& name) const {
    // The main texture counts as present even when no texture is assigned.
    return name == kMainTex || FindColor(name) || FindFloat(name);
}

Color Material::GetColor(const std::string& name) const {
    if (const Color* c = FindColor(name)) return *c;
    Log::Error("Material " + DisplayName() + " has no colour property \"" + name + "\"");
    return Color::clear();
}

void Material::SetColor(const std::string& name, const Color& value) {
    // The cast is sound because this method is not const and the pointer refers to its own
    // members. Sharing the lookup also makes the main colour's name write to the color field.
    if (Color* c = const_cast<Color*>(FindColor(name))) {
        *c = value;
        return;
    }
    // Reached only for a name not found yet; an empty one is refused here as it is on loading.
    if (name.empty()) {
        Log::Error("Material " + DisplayName() + ": SetColor needs a property name");
        return;
    }
    colors.push_back({name, value});
}

float Material::GetFloat(const std::string& name) const {
    if (const float* f = FindFloat(name)) return *f;
    Log::Error("Material " + DisplayName() + " has no float property \"" + name + "\"");
    return 0;
}

void Material::SetFloat(const std::string& name, float value) {
    // Overwrites in place when the name exists, so repeated calls do not grow the list.
    if (float* f = const_cast<float*>(FindFloat(name))) {
        *f = value;
        return;
    }
    if (name.empty()) {
        Log::Error("Material " + DisplayName() + ": SetFloat needs a property name");
        return;
    }
    floats.push_back({name, value});
}

namespace {
// Common gate for the four offset and scale methods. On any other name it logs, with `what` naming
// the caller; the getters then return offset zero and scale one, which leave coordinates
// unchanged, and the setters do nothing.
bool IsMainTex(const Material& m, const std::string& name, const char* what) {
    if (name == Material::kMainTex) return true;
    Log::Error("Material " + m.DisplayName() + ": " + what + " of \"" + name + "\": only \"" + Material::kMainTex +
               "\" has an offset and scale");
    return false;
}
}  // namespace

Vector2 Material::GetTextureOffset(const std::string& name) const {
    return IsMainTex(*this, name, "GetTextureOffset") ? mainTextureOffset : Vector2::zero();
}
void Material::SetTextureOffset(const std::string& name, const Vector2& value) {
    if (IsMainTex(*this, name, "SetTextureOffset")) mainTextureOffset = value;
}
Vector2 Material::GetTextureScale(const std::string& name) const {
    return IsMainTex(*this, name, "GetTextureScale") ? mainTextureScale : Vector2::one();
}
void Material::SetTextureScale(const std::string& name, const Vector2& value) {
    if (IsMainTex(*this, name, "SetTextureScale")) mainTextureScale = value;
}

void Material::Lerp(const Material& a, const Material& b, float t) {
    // Clamped once here, which is why the unclamped blends suffice below: t = 1.5 becomes 1 and
    // gives b's values.
    t = Mathf::Clamp01(t);
    color = Color::LerpUnclamped(a.color, b.color, t);
    // Only properties found in both materials are blended; one that a or b lacks keeps its present
    // value here. This material may itself be a or b: each name is then already in it, so SetColor
    // overwrites and never grows the list being walked.
    for (const auto& ca : a.colors)
        if (const Color* cb = b.FindColor(ca.name)) SetColor(ca.name, Color::LerpUnclamped(ca.value, *cb, t));
    for (const auto& fa : a.floats)
        if (const float* fb = b.FindFloat(fa.name)) SetFloat(fa.name, Mathf::LerpUnclamped(fa.value, *fb, t));
}

// Stops at the first problem, checking colours, then floats, then the texture. The two lists are
// checked apart, so a colour and a float may share a name.
void Material::OnLoaded(const std::string& file) {
    // `earlier` tells whether a preceding entry has the same name, so the later duplicate is
    // blamed: colours A, B, A fail at "fields.colors[2].name".
    auto check = [&](const std::string& list, size_t i, const std::string& name, auto&& earlier) {
        std::string place = "fields." + list + "[" + std::to_string(i) + "].name";
        if (name.empty()) throw AssetError(file, place, "a material property needs a name");
        if (list == "colors" && name == kColor)
            throw AssetError(file, place, "\"" + kColor + "\" is the main colour: set it with \"color\"");
        if (earlier(name)) throw AssetError(file, place, "property \"" + name + "\" is given twice");
    };
    for (size_t i = 0; i < colors.size(); ++i)
        check("colors", i, colors[i].name, [&](const std::string& n) {
            for (size_t k = 0; k < i; ++k)
                if (colors[k].name == n) return true;
            return false;
        });
    for (size_t i = 0; i < floats.size(); ++i)
        check("floats", i, floats[i].name, [&](const std::string& n) {
            for (size_t k = 0; k < i; ++k)
                if (floats[k].name == n) return true;
            return false;
        });
    // An empty path means no texture and is accepted; otherwise any text from PictureProblem
    // becomes the error.
    if (!mainTexture.empty())
        if (const std::string problem = PictureProblem(mainTexture); !problem.empty())
            throw AssetError(file, "fields.mainTexture", problem);
}

}  // namespace platform
