#pragma once
#include <string>

namespace platform {

// Shader bodies written in the common subset of GLSL 3.30 core and GLSL ES 3.00; GLShaderText puts
// the right version line (and, for ES, default precisions) in front.
struct GLShaderSource {
    const char* vertex;
    const char* fragment;
};

inline std::string GLShaderText(const char* body, bool es) {
    std::string head = es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
    return head + body;
}

// Lit solids, instanced: a model matrix and a colour per instance. Hemisphere ambient plus one
// directional light and a touch of rim light, so shapes read even in shade; distance fog to the
// background colour.
inline constexpr GLShaderSource kLitShader = {
    R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in float aCap;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
void main() {
    mat4 model = mat4(aM0, aM1, aM2, aM3);
    vec3 axisLen2 = vec3(dot(aM0.xyz, aM0.xyz), dot(aM1.xyz, aM1.xyz), dot(aM2.xyz, aM2.xyz));
    vec3 pos = aPos;
    vec3 normal = aNormal;
    if (aCap != 0.0) {
        // A capsule's half-sphere: its diameter over the capsule's height is the x axis over the
        // y axis; the cap is that much flatter in the unit cube and sits at the end of it.
        float ratio = sqrt(axisLen2.x / max(axisLen2.y, 1e-8));
        pos.y = aCap * (0.5 - 0.5 * ratio) + aPos.y * ratio;
        normal.y = aNormal.y / max(ratio, 1e-4);
    }
    vec4 world = model * vec4(pos, 1.0);
    // The model matrix is a rotation times a per-axis scale, so its inverse transpose is the
    // matrix itself with each axis divided by its squared length: no per-vertex inverse.
    vNormal = mat3(model) * (normal / max(axisLen2, vec3(1e-8)));
    vWorld = world.xyz;
    vColor = aColor;
    gl_Position = uViewProj * world;
}
)",
    R"(in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform sampler2D uTex;
uniform float uUseTex;
uniform vec4 uTexST;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 base = vColor.rgb;
    if (uUseTex > 0.5) {
        // Projected from the world along the face's main axis, so a texture tiles evenly over boxes of
        // any size; `uTexST` is the tiles per unit (xy) and the offset (zw).
        vec3 a = abs(n);
        vec2 uv = a.y >= a.x && a.y >= a.z ? vWorld.xz : (a.x >= a.z ? vWorld.zy : vWorld.xy);
        base *= texture(uTex, uv * uTexST.xy + uTexST.zw).rgb;
    }
    // One square root for both the view direction and the fog distance, and the rim's cube as
    // products (a power is a logarithm and an exponential on a software rasteriser).
    vec3 toEye = uEye - vWorld;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-6);
    float diffuse = max(dot(n, uLightDir), 0.0);
    float hemi = 0.5 + 0.5 * n.y;
    vec3 ambient = mix(vec3(0.36, 0.34, 0.40), vec3(0.62, 0.66, 0.72), hemi);
    float edge = 1.0 - max(dot(n, v), 0.0);
    float rim = edge * edge * edge * 0.25;
    vec3 c = base * (ambient + diffuse * vec3(0.78, 0.74, 0.66)) + rim;
    float fog = clamp((dist - 60.0) / 140.0, 0.0, 0.6);
    fragColor = vec4(mix(c, uFogColor, fog), vColor.a);
}
)"};

// The sky: a full-screen triangle behind everything, a gradient by the height of the view ray; below
// the horizon nothing is drawn.
inline constexpr GLShaderSource kSkyShader = {
    R"(out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)",
    R"(in vec2 vNdc;
uniform vec3 uFwd;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec2 uTan;
uniform vec3 uHorizon;
uniform vec3 uZenith;
layout(location = 0) out vec4 fragColor;
void main() {
    vec3 d = normalize(uFwd + uRight * (vNdc.x * uTan.x) + uUp * (vNdc.y * uTan.y));
    if (d.y < 0.0) discard;
    float t = pow(d.y, 0.6);
    fragColor = vec4(mix(uHorizon, uZenith, t), 1.0);
}
)"};

// Shadows: with uFlatten 1 a caster is squashed onto the ground along the light; with 0 the instance
// (a blob disc) is drawn where it is, in its own colour's alpha.
inline constexpr GLShaderSource kShadowShader = {
    R"(layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in float aCap;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform float uGround;
uniform float uFlatten;
out float vAlpha;
out vec2 vLocal;
void main() {
    vec3 pos = aPos;
    if (aCap != 0.0) {  // a capsule's half-sphere, placed as the lit shader places it
        float ratio = sqrt(dot(aM0.xyz, aM0.xyz) / max(dot(aM1.xyz, aM1.xyz), 1e-8));
        pos.y = aCap * (0.5 - 0.5 * ratio) + aPos.y * ratio;
    }
    vec4 world = mat4(aM0, aM1, aM2, aM3) * vec4(pos, 1.0);
    if (uFlatten > 0.5) {
        float h = max(world.y - uGround, 0.0);
        world.xz -= uLightDir.xz * (h / uLightDir.y);
        world.y = uGround;
    }
    vAlpha = aColor.a;
    vLocal = aPos.xz * 2.0;
    gl_Position = uViewProj * world;
}
)",
    R"(in float vAlpha;
in vec2 vLocal;
uniform vec4 uColor;
uniform float uFlatten;
layout(location = 0) out vec4 fragColor;
void main() {
    float a = uColor.a;
    if (uFlatten < 0.5) a = vAlpha * (1.0 - smoothstep(0.4, 1.0, length(vLocal)));
    fragColor = vec4(uColor.rgb, a);
}
)"};

// Camera-facing squares: centre and side per instance; with uRound 1 a soft disc (particles).
inline constexpr GLShaderSource kBillboardShader = {
    R"(layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentreSize;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 world = aCentreSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * aCentreSize.w;
    vCorner = aCorner * 2.0;
    vColor = aColor;
    gl_Position = uViewProj * vec4(world, 1.0);
}
)",
    R"(in vec2 vCorner;
in vec4 vColor;
uniform float uRound;
layout(location = 0) out vec4 fragColor;
void main() {
    float a = vColor.a;
    if (uRound > 0.5) {
        float d = length(vCorner);
        if (d > 1.0) discard;
        a *= 1.0 - smoothstep(0.5, 1.0, d);
    }
    fragColor = vec4(vColor.rgb, a);
}
)"};

}  // namespace platform
