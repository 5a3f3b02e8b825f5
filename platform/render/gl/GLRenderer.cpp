#include "platform/render/gl/GLRenderer.h"

#include "platform/render/gl/GLApi.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cmath>
#include <string>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/gl/GLProgram.h"
#include "platform/render/gl/GLShaders.h"
#include "platform/render/gl/GLTextures.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace platform {

namespace {

// Column-major 4x4 matrix, as GL reads it.
struct Mat4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
};

Mat4 Mul(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.at(rr, k) * b.at(k, c);
            r.at(rr, c) = s;
        }
    return r;
}

// Translation * rotation * scale, with the rotation's axes scaled per column.
Mat4 TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
    Vector3 x = q * Vector3(s.x, 0, 0), y = q * Vector3(0, s.y, 0), z = q * Vector3(0, 0, s.z);
    Mat4 r;
    r.at(0, 0) = x.x, r.at(1, 0) = x.y, r.at(2, 0) = x.z;
    r.at(0, 1) = y.x, r.at(1, 1) = y.y, r.at(2, 1) = y.z;
    r.at(0, 2) = z.x, r.at(1, 2) = z.y, r.at(2, 2) = z.z;
    r.at(0, 3) = t.x, r.at(1, 3) = t.y, r.at(2, 3) = t.z;
    return r;
}

// The engine's cameras look along +z (left-handed world); GL's eye space looks along -z.
Mat4 ViewMatrix(const Vector3& eye, const Quaternion& rot) {
    Vector3 right = rot * Vector3::right(), up = rot * Vector3::up(), fwd = rot * Vector3::forward();
    Mat4 v;
    const Vector3 rows[3] = {right, up, fwd * -1.0f};
    for (int i = 0; i < 3; ++i) {
        v.at(i, 0) = rows[i].x, v.at(i, 1) = rows[i].y, v.at(i, 2) = rows[i].z;
        v.at(i, 3) = -(rows[i].x * eye.x + rows[i].y * eye.y + rows[i].z * eye.z);
    }
    return v;
}

Mat4 Perspective(float fovYDeg, float aspect, float n, float f) {
    float t = 1.0f / std::tan(fovYDeg * 0.5f * 3.14159265f / 180.0f);
    Mat4 p;
    p.at(0, 0) = t / aspect;
    p.at(1, 1) = t;
    p.at(2, 2) = (f + n) / (n - f);
    p.at(2, 3) = 2 * f * n / (n - f);
    p.at(3, 2) = -1;
    p.at(3, 3) = 0;
    return p;
}

// Spheres, cylinders and capsules come in three levels of detail by their size on screen: full,
// coarse and tiny (a horde is thousands of small bones, and a software rasteriser pays for every
// vertex). Shadows use the coarse ones at most.
enum Prim {
    kBox,
    kSphere,
    kCylinder,
    kCapsule,
    kPlane,
    kDisc,
    kSphereLow,
    kCylinderLow,
    kCapsuleLow,
    kSphereTiny,
    kCylinderTiny,
    kCapsuleTiny,
    kSphereMicro,
    kCapsuleMicro,
    kBoxHull,  // a box's eight corners without its faces' normals: what a shadow needs
    kPrimCount
};

Prim Coarse(Prim p) {
    switch (p) {
        case kSphere: return kSphereLow;
        case kCylinder: return kCylinderLow;
        case kCapsule: return kCapsuleLow;
        default: return p;
    }
}
Prim Tiny(Prim p) {
    switch (p) {
        case kSphere: case kSphereLow: return kSphereTiny;
        case kCylinder: case kCylinderLow: return kCylinderTiny;
        case kCapsule: case kCapsuleLow: return kCapsuleTiny;
        default: return p;
    }
}
// A ball a few pixels across (an eye seen from afar) is an octahedron, a capsule a square prism with
// pyramid ends.
Prim Micro(Prim p) {
    switch (p) {
        case kSphere: case kSphereLow: case kSphereTiny: return kSphereMicro;
        case kCapsule: case kCapsuleLow: case kCapsuleTiny: return kCapsuleMicro;
        default: return Tiny(p);
    }
}

// Round pieces narrower on screen than this many pixels are drawn with the coarse meshes, under
// kTinyPixels with the tiny ones and under kMicroPixels balls and capsules with four segments, keeping
// the outline within about a pixel of the true curve. Shadows, flat dark patches without shading to
// show facets, go one step coarser: the tiny meshes below kCoarsePixels, four segments below
// kTinyPixels (a far horde casts thousands of them, each set up again by a software rasteriser).
// Under kNoShadowPixels a piece casts no planar shadow (an eye's shadow falls inside its head's).
constexpr float kCoarsePixels = 24.0f;
constexpr float kTinyPixels = 12.0f;
constexpr float kMicroPixels = 6.0f;
constexpr float kNoShadowPixels = 2.5f;

// The mesh a planar shadow of a piece `pixels` wide on screen is drawn from.
Prim ShadowDetail(Prim p, float pixels) {
    return pixels < kTinyPixels ? Micro(p) : pixels < kCoarsePixels ? Tiny(p) : Coarse(p);
}

// Per-instance data of a lit solid: model matrix and colour.
struct MeshInstance {
    float model[16];
    float color[4];
};
// Per-instance data of a billboard: centre, side, colour.
struct Billboard {
    float pos[3];
    float size;
    float color[4];
};

// How a textured piece samples its texture: the texture and its tiles per unit and offset.
struct TexUse {
    GLuint tex = 0;
    float st[4] = {1, 1, 0, 0};
    bool operator==(const TexUse& o) const {
        return tex == o.tex && st[0] == o.st[0] && st[1] == o.st[1] && st[2] == o.st[2] && st[3] == o.st[3];
    }
};

struct Faded {
    float depth;
    Prim prim;
    MeshInstance inst;
    TexUse tex;
};

// Opaque pieces of one primitive drawn with one texture.
struct TexBatch {
    Prim prim = kBox;
    TexUse tex;
    std::vector<MeshInstance> list;
};

GLuint Link(const GLShaderSource& src, const char* name, std::string& error) {
    std::string e;
#ifdef __EMSCRIPTEN__
    constexpr bool kEs = true;  // WebGL 2 takes GLSL ES 3.00
#else
    constexpr bool kEs = false;
#endif
    GLuint p = BuildGLProgram(src, kEs, e);
    if (!p) error = std::string("the ") + name + " program's " + e;
    return p;
}

// A primitive's vertices (position, normal, cap side) and triangle indices. The cap side is 0 but
// on a capsule's half-spheres (+1 top, -1 bottom), which the shaders move to the instance's proportions.
constexpr int kVertexFloats = 7;
struct MeshData {
    std::vector<float> v;
    std::vector<unsigned short> i;
    void Vertex(float x, float y, float z, float nx, float ny, float nz, float cap = 0) {
        v.insert(v.end(), {x, y, z, nx, ny, nz, cap});
    }
    unsigned short count() const { return static_cast<unsigned short>(v.size() / kVertexFloats); }
};

MeshData BuildBox() {
    MeshData d;
    const float n[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int f = 0; f < 6; ++f) {
        Vector3 N(n[f][0], n[f][1], n[f][2]);
        Vector3 U = std::fabs(N.y) > 0.5f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 V = Vector3::Cross(N, U);
        unsigned short base = d.count();
        for (int k = 0; k < 4; ++k) {
            float a = (k & 1) ? 0.5f : -0.5f, b = (k & 2) ? 0.5f : -0.5f;
            Vector3 p = N * 0.5f + U * a + V * b;
            d.Vertex(p.x, p.y, p.z, N.x, N.y, N.z);
        }
        // Counter-clockwise about the outward normal (V = N x U).
        const unsigned short q[6] = {0, 1, 3, 0, 3, 2};
        for (unsigned short k : q) d.i.push_back(base + k);
    }
    return d;
}

MeshData BuildSphere(int rings, int segments) {
    MeshData d;
    for (int r = 0; r <= rings; ++r) {
        float phi = 3.14159265f * r / rings;
        for (int s = 0; s <= segments; ++s) {
            float th = 2 * 3.14159265f * s / segments;
            float x = std::sin(phi) * std::cos(th), y = std::cos(phi), z = std::sin(phi) * std::sin(th);
            d.Vertex(x * 0.5f, y * 0.5f, z * 0.5f, x, y, z);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            unsigned short a = r * (segments + 1) + s, b = a + segments + 1;
            d.i.insert(d.i.end(), {a, static_cast<unsigned short>(a + 1), b, static_cast<unsigned short>(a + 1),
                                   static_cast<unsigned short>(b + 1), b});
        }
    return d;
}

MeshData BuildCylinder(int segments) {
    MeshData d;
    for (int s = 0; s <= segments; ++s) {  // side
        float th = 2 * 3.14159265f * s / segments, x = std::cos(th), z = std::sin(th);
        d.Vertex(x * 0.5f, -0.5f, z * 0.5f, x, 0, z);
        d.Vertex(x * 0.5f, 0.5f, z * 0.5f, x, 0, z);
    }
    for (int s = 0; s < segments; ++s) {
        unsigned short a = s * 2;
        d.i.insert(d.i.end(), {a, static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 2),
                               static_cast<unsigned short>(a + 1), static_cast<unsigned short>(a + 3),
                               static_cast<unsigned short>(a + 2)});
    }
    for (int cap = 0; cap < 2; ++cap) {
        float y = cap ? 0.5f : -0.5f, ny = cap ? 1.f : -1.f;
        unsigned short centre = d.count();
        d.Vertex(0, y, 0, 0, ny, 0);
        for (int s = 0; s <= segments; ++s) {
            float th = 2 * 3.14159265f * s / segments;
            d.Vertex(std::cos(th) * 0.5f, y, std::sin(th) * 0.5f, 0, ny, 0);
        }
        for (int s = 0; s < segments; ++s) {
            unsigned short a = centre + 1 + s, b = a + 1;
            if (cap) d.i.insert(d.i.end(), {centre, b, a});
            else d.i.insert(d.i.end(), {centre, a, b});
        }
    }
    return d;
}

// A closed capsule: two half-spheres of unit diameter (cap side +1 and -1) joined at their equators by
// the body. The shaders place the caps from the instance's diameter (x axis) and height (y axis), so
// one mesh draws a capsule of any proportions.
MeshData BuildCapsule(int capRings, int segments) {
    MeshData d;
    for (int cap = 0; cap < 2; ++cap)
        for (int k = 0; k <= capRings; ++k) {
            float phi = 3.14159265f * 0.5f * (cap ? capRings + k : k) / capRings;
            for (int s = 0; s <= segments; ++s) {
                float th = 2 * 3.14159265f * s / segments;
                float x = std::sin(phi) * std::cos(th), y = std::cos(phi), z = std::sin(phi) * std::sin(th);
                d.Vertex(x * 0.5f, y * 0.5f, z * 0.5f, x, y, z, cap ? -1.0f : 1.0f);
            }
        }
    const int rows = 2 * (capRings + 1);
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            unsigned short a = r * (segments + 1) + s, b = a + segments + 1;
            d.i.insert(d.i.end(), {a, static_cast<unsigned short>(a + 1), b, static_cast<unsigned short>(a + 1),
                                   static_cast<unsigned short>(b + 1), b});
        }
    return d;
}

MeshData BuildPlane() {
    MeshData d;
    d.Vertex(-0.5f, 0, -0.5f, 0, 1, 0);
    d.Vertex(0.5f, 0, -0.5f, 0, 1, 0);
    d.Vertex(-0.5f, 0, 0.5f, 0, 1, 0);
    d.Vertex(0.5f, 0, 0.5f, 0, 1, 0);
    d.i = {0, 2, 1, 1, 2, 3};
    return d;
}

MeshData BuildDisc(int segments) {
    MeshData d;
    d.Vertex(0, 0, 0, 0, 1, 0);
    for (int s = 0; s <= segments; ++s) {
        float th = 2 * 3.14159265f * s / segments;
        d.Vertex(std::cos(th) * 0.5f, 0, std::sin(th) * 0.5f, 0, 1, 0);
    }
    for (int s = 0; s < segments; ++s)
        d.i.insert(d.i.end(), {0, static_cast<unsigned short>(s + 2), static_cast<unsigned short>(s + 1)});
    return d;
}

// The mesh with coinciding vertices merged and the triangles that collapse to a line or point dropped:
// the builders repeat a ball's pole once per segment and its seam twice, which a software rasteriser
// would shade and set up again for nothing. With `positionOnly` vertices merge by place (and cap side)
// whatever their normals, for passes that read no normal.
MeshData Welded(const MeshData& in, bool positionOnly = false) {
    constexpr float kSame = 1e-5f;
    MeshData out;
    std::vector<unsigned short> remap(in.count());
    for (unsigned short k = 0; k < in.count(); ++k) {
        const float* a = &in.v[static_cast<size_t>(k) * kVertexFloats];
        unsigned short found = out.count();
        for (unsigned short j = 0; j < out.count() && found == out.count(); ++j) {
            const float* b = &out.v[static_cast<size_t>(j) * kVertexFloats];
            bool same = true;
            for (int f = 0; f < kVertexFloats && same; ++f)
                if (!(positionOnly && f >= 3 && f < 6)) same = std::fabs(a[f] - b[f]) <= kSame;
            if (same) found = j;
        }
        if (found == out.count()) out.v.insert(out.v.end(), a, a + kVertexFloats);
        remap[k] = found;
    }
    for (size_t t = 0; t + 2 < in.i.size(); t += 3) {
        unsigned short a = remap[in.i[t]], b = remap[in.i[t + 1]], c = remap[in.i[t + 2]];
        if (a != b && b != c && a != c) out.i.insert(out.i.end(), {a, b, c});
    }
    return out;
}

// The mesh a shadow caster is drawn with.
Prim ShadowMesh(Prim p) { return p == kBox ? kBoxHull : p; }

// A GL buffer that keeps its size and only grows.
struct StreamBuffer {
    GLuint id = 0;
    size_t capacity = 0;
    void Upload(GLenum target, const void* data, size_t bytes) {
        glBindBuffer(target, id);
        if (bytes > capacity) {
            capacity = std::max(bytes, capacity * 2);
            glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
        }
        // Nothing to copy is not a copy (WebGL refuses a null source).
        if (bytes > 0 && data) glBufferSubData(target, 0, static_cast<GLsizeiptr>(bytes), data);
    }
};

constexpr size_t kInitialInstances = 8192;
constexpr size_t kInitialBillboards = 16384;


void Store(MeshInstance& out, const Mat4& m, const Color& c) {
    std::copy(m.m, m.m + 16, out.model);
    out.color[0] = c.r, out.color[1] = c.g, out.color[2] = c.b, out.color[3] = c.a;
}

// The width that sets how round a primitive placed by `m` must be drawn (world units): spheres,
// cylinders and capsules are round about their y axis, so the larger of their x and z axes; how
// many segments their outline needs depends on that width alone, not on their height.
float RoundWidth(const Mat4& m) {
    float x = m.at(0, 0) * m.at(0, 0) + m.at(1, 0) * m.at(1, 0) + m.at(2, 0) * m.at(2, 0);
    float z = m.at(0, 2) * m.at(0, 2) + m.at(1, 2) * m.at(1, 2) + m.at(2, 2) * m.at(2, 2);
    return std::sqrt(std::max(x, z));
}

// Radius of a sphere round the unit primitive placed by `m` (every primitive fits the unit cube).
float BoundRadius(const Mat4& m) {
    float s = 0;
    for (int c = 0; c < 3; ++c) s += m.at(0, c) * m.at(0, c) + m.at(1, c) * m.at(1, c) + m.at(2, c) * m.at(2, c);
    return 0.5f * std::sqrt(s);
}

Vector3 Origin(const Mat4& m) { return Vector3(m.at(0, 3), m.at(1, 3), m.at(2, 3)); }

// The six planes of the view volume (Gribb and Hartmann), normalised so that a plane's value at a
// point is its signed distance, positive inside.
struct Frustum {
    float p[6][4] = {};
    Frustum() = default;
    explicit Frustum(const Mat4& vp) {
        for (int i = 0; i < 6; ++i) {
            int row = i / 2;
            float sign = (i % 2) ? -1.0f : 1.0f;
            float len = 0;
            for (int c = 0; c < 4; ++c) p[i][c] = vp.at(3, c) + sign * vp.at(row, c);
            for (int c = 0; c < 3; ++c) len += p[i][c] * p[i][c];
            len = std::sqrt(len);
            if (len > 0)
                for (float& v : p[i]) v /= len;
        }
    }
    bool Sees(const Vector3& c, float radius) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -radius) return false;
        return true;
    }
};

// The piece a renderer draws: a primitive and the matrix placing the unit primitive. False for none.
bool Piece(const MeshRenderer& r, const Mat4& object, Prim& prim, Mat4& mat) {
    const Vector3& s = r.size;
    const Vector3& c = r.center;
    switch (r.shape) {
        case MeshShape::Box:
            prim = kBox, mat = Mul(object, TRS(c, Quaternion::identity(), s));
            return true;
        case MeshShape::Sphere:
            prim = kSphere, mat = Mul(object, TRS(c, Quaternion::identity(), Vector3(s.x, s.x, s.x)));
            return true;
        case MeshShape::Cylinder:
            prim = kCylinder, mat = Mul(object, TRS(c, Quaternion::identity(), Vector3(s.x, s.y, s.x)));
            return true;
        case MeshShape::Plane:
            prim = kPlane, mat = Mul(object, TRS(c, Quaternion::identity(), Vector3(s.x, 1, s.z)));
            return true;
        case MeshShape::Capsule:
            // Diameter x and total height y; no taller than wide, it is a ball.
            if (s.y > s.x) prim = kCapsule, mat = Mul(object, TRS(c, Quaternion::identity(), Vector3(s.x, s.y, s.x)));
            else prim = kSphere, mat = Mul(object, TRS(c, Quaternion::identity(), Vector3(s.x, s.x, s.x)));
            return true;
    }
    return false;
}

// Planes and whatever does not rise above the ground (the ground slab itself) receive shadows and
// cast none. `m` places the unit primitive.
bool CastsShadow(const MeshRenderer& r, const Mat4& m) {
    if (r.shape == MeshShape::Plane) return false;
    float halfHeight = 0.5f * (std::fabs(m.at(1, 0)) + std::fabs(m.at(1, 1)) + std::fabs(m.at(1, 2)));
    return m.at(1, 3) + halfHeight > 0.1f;
}

// What a frame is seen from, worked out once at its start.
struct FrameView {
    Vector3 eye = Vector3(0, 25, -20);
    Quaternion rot = Quaternion::Euler(50, 0, 0);
    float fov = 60, nearP = 0.3f, farP = 1000;
    Color bg = Color(0.19215687f, 0.3019608f, 0.4745098f, 1);
    bool sky = false;
    Color skyHorizon, skyZenith;
    int width = 0, height = 0;  // the window
    int rw = 0, rh = 0;         // the scene image (smaller at resolution scales below 1)
    Mat4 viewProj;
    Vector3 fwd;
    Vector3 lightDir;  // towards the light
    bool planarShadows = false;
    float pixelsPerUnitAtDepth1 = 0;
    // Only what can reach the picture is drawn: pieces whose bounding sphere meets the view volume,
    // shadows whose patch on the ground does.
    Frustum frustum;

    // A piece spans about extent / (depth * 2 tan(fov / 2)) * height pixels.
    float Pixels(float extent, const Vector3& centre) const {
        return extent * pixelsPerUnitAtDepth1 / std::max(Vector3::Dot(centre - eye, fwd), 0.1f);
    }
    bool scaled() const { return rw != width || rh != height; }
};

constexpr float kShadowGround = 0.02f;

}  // namespace

struct GLRenderer::Impl {
    GLuint litProgram = 0, shadowProgram = 0, billboardProgram = 0, skyProgram = 0;
    GLint litViewProj = -1, litLightDir = -1, litEye = -1, litFogColor = -1, litTex = -1, litUseTex = -1, litTexST = -1;
    GLint skyFwd = -1, skyRight = -1, skyUp = -1, skyTan = -1, skyHorizon = -1, skyZenith = -1;
    GLuint skyVao = 0;
    GLTextures textures;
    std::vector<TexBatch> texBatches;  // reused: the first texBatchCount are this frame's
    size_t texBatchCount = 0;
    GLint shadowViewProj = -1, shadowLightDir = -1, shadowGround = -1, shadowColor = -1, shadowFlat = -1;
    GLint bbViewProj = -1, bbRight = -1, bbUp = -1, bbRound = -1;

    struct PrimMesh {
        GLuint vao = 0, vbo = 0, ibo = 0;
        GLsizei count = 0;
    };
    PrimMesh prims[kPrimCount];
    StreamBuffer instanceBuffer;
    GLuint quadVao = 0, quadVbo = 0;
    StreamBuffer billboardBuffer;

    // Scene image for resolution scales below 1.
    GLuint fbo = 0, colorRb = 0, depthRb = 0;
    int fboW = 0, fboH = 0;

    // Per-frame lists, reused: cleared each frame, never shrunk.
    std::vector<MeshInstance> opaque[kPrimCount];
    std::vector<MeshInstance> casters[kPrimCount];
    std::vector<Faded> faded;
    std::vector<MeshInstance> blobs;
    std::vector<const Transform*> blobRoots;
    std::vector<Billboard> particles;
    std::vector<Billboard> sprites;

    // World placements of this frame's transforms, each worked out from its parent's: a figure's bones
    // share their chain of parents, which the transforms themselves walk again for every query. A small
    // direct-mapped cache keyed by the transform, small enough to stay in the processor's cache (a
    // table with room for every transform missed it on nearly every look-up); renderers come figure by
    // figure, so a figure's parents stay in it while its bones are gathered. An entry is current when
    // stamped with this frame's number; one pushed out is worked out again, with the same sums.
    struct Pose {
        const Transform* key = nullptr;
        unsigned stamp = 0;
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };
    static constexpr size_t kPoseSlots = 1024;
    std::vector<Pose> poses = std::vector<Pose>(kPoseSlots);
    unsigned poseStamp = 0;

    void BeginPoses() {
        if (++poseStamp == 0) {  // the stamp wrapped: forget every entry
            for (Pose& e : poses) e.stamp = 0;
            poseStamp = 1;
        }
    }

    // The same sums as Transform's position(), rotation() and lossyScale(), in the same order.
    Pose WorldPose(const Transform* t) {
        // 64-bit arithmetic whatever the pointer width (the browser build's pointers are 32 bits wide).
        const uint64_t h = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(t)) >> 4) * 0x9E3779B97F4A7C15ull;
        const size_t slot = static_cast<size_t>(h >> 32) & (kPoseSlots - 1);
        if (poses[slot].stamp == poseStamp && poses[slot].key == t) return poses[slot];
        Pose out;
        out.key = t, out.stamp = poseStamp;
        if (const Transform* parent = t->parent()) {
            const Pose p = WorldPose(parent);
            out.position = p.position + p.rotation * Vector3::Scale(p.scale, t->localPosition());
            out.rotation = p.rotation * t->localRotation();
            out.scale = Vector3::Scale(p.scale, t->localScale());
        } else {
            out.position = t->localPosition(), out.rotation = t->localRotation(), out.scale = t->localScale();
        }
        poses[slot] = out;
        return out;
    }

    std::vector<MeshInstance>& TexturedList(Prim p, const TexUse& t) {
        for (size_t i = 0; i < texBatchCount; ++i)
            if (texBatches[i].prim == p && texBatches[i].tex == t) return texBatches[i].list;
        if (texBatchCount == texBatches.size()) texBatches.emplace_back().list.reserve(256);
        TexBatch& b = texBatches[texBatchCount++];
        b.prim = p, b.tex = t;
        b.list.clear();
        return b.list;
    }

    void UseTexture(const TexUse& t) {
        glUniform1f(litUseTex, t.tex ? 1.0f : 0.0f);
        if (!t.tex) return;
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t.tex);
        glUniform4f(litTexST, t.st[0], t.st[1], t.st[2], t.st[3]);
    }

    void Reserve() {
        for (int p = 0; p < kPrimCount; ++p) {
            opaque[p].reserve(kInitialInstances);
            casters[p].reserve(kInitialInstances);
        }
        faded.reserve(1024);
        blobs.reserve(2048);
        blobRoots.reserve(2048);
        particles.reserve(kInitialBillboards);
        sprites.reserve(1024);
    }

    void SetupPrim(Prim p, const MeshData& d) {
        PrimMesh& m = prims[p];
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.v.size() * sizeof(float)), d.v.data(), GL_STATIC_DRAW);
        constexpr GLsizei stride = kVertexFloats * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.i.size() * sizeof(unsigned short)), d.i.data(),
                     GL_STATIC_DRAW);
        m.count = static_cast<GLsizei>(d.i.size());
        // Instance attributes: model matrix columns at 2..5, colour at 6.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id);
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(2 + c);
            glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                  reinterpret_cast<void*>(c * 4 * sizeof(float)));
            glVertexAttribDivisor(2 + c, 1);
        }
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), reinterpret_cast<void*>(16 * sizeof(float)));
        glVertexAttribDivisor(6, 1);
        glBindVertexArray(0);
    }

    void SetupQuad() {
        const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
        glGenVertexArrays(1, &quadVao);
        glGenBuffers(1, &quadVbo);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer.id);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Billboard), nullptr);
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Billboard), reinterpret_cast<void*>(4 * sizeof(float)));
        glVertexAttribDivisor(2, 1);
        glBindVertexArray(0);
    }

    void EnsureFbo(int w, int h) {
        if (fbo && fboW == w && fboH == h) return;
        if (!fbo) {
            glGenFramebuffers(1, &fbo);
            glGenRenderbuffers(1, &colorRb);
            glGenRenderbuffers(1, &depthRb);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, colorRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb);
        fboW = w, fboH = h;
    }

    // Draws `count` instances of a primitive from `data` with the bound program.
    int DrawInstances(Prim p, const MeshInstance* data, size_t count) {
        if (!count) return 0;
        instanceBuffer.Upload(GL_ARRAY_BUFFER, data, count * sizeof(MeshInstance));
        glBindVertexArray(prims[p].vao);
        glDrawElementsInstanced(GL_TRIANGLES, prims[p].count, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
        return 1;
    }
    int DrawBillboards(const std::vector<Billboard>& list) {
        if (list.empty()) return 0;
        billboardBuffer.Upload(GL_ARRAY_BUFFER, list.data(), list.size() * sizeof(Billboard));
        glBindVertexArray(quadVao);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(list.size()));
        return 1;
    }

    // Setting up (Init).
    bool LinkPrograms(std::string& error);
    void CreateStreams();
    void BuildMeshes();

    // The stages of a frame, in order.
    FrameView View(const RenderWorld& world, int width, int height) const;
    void Collect(const RenderWorld& world, const FrameView& v, RenderStats& st);
    void CollectMesh(const MeshRenderer& r, const FrameView& v, RenderStats& st);
    void CollectBlobs(const FrameView& v);
    void CollectBillboards(const RenderWorld& world);
    void BeginTarget(const FrameView& v);
    int DrawSky(const FrameView& v);
    int DrawLit(const FrameView& v);
    int DrawShadows(const FrameView& v);
    int DrawFaded();
    int DrawBillboardPass(const FrameView& v);
    void EndTarget(const FrameView& v);
};

GLRenderer::GLRenderer() : impl_(std::make_unique<Impl>()) {}

GLTextures& GLRenderer::textures() { return impl_->textures; }

GLRenderer::~GLRenderer() {
    if (!impl_->litProgram) return;
    Impl& g = *impl_;
    for (auto& p : g.prims) {
        glDeleteVertexArrays(1, &p.vao);
        glDeleteBuffers(1, &p.vbo);
        glDeleteBuffers(1, &p.ibo);
    }
    glDeleteVertexArrays(1, &g.quadVao);
    glDeleteBuffers(1, &g.quadVbo);
    glDeleteBuffers(1, &g.instanceBuffer.id);
    glDeleteBuffers(1, &g.billboardBuffer.id);
    if (g.fbo) {
        glDeleteFramebuffers(1, &g.fbo);
        glDeleteRenderbuffers(1, &g.colorRb);
        glDeleteRenderbuffers(1, &g.depthRb);
    }
    glDeleteProgram(g.litProgram);
    glDeleteProgram(g.shadowProgram);
    glDeleteProgram(g.billboardProgram);
    glDeleteProgram(g.skyProgram);
    glDeleteVertexArrays(1, &g.skyVao);
    g.textures.Clear();
}

bool GLRenderer::Init(std::string& error) {
    Impl& g = *impl_;
    if (!g.LinkPrograms(error)) return false;
    g.CreateStreams();
    g.BuildMeshes();
    g.Reserve();
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        error = "GL error " + std::to_string(err) + " while setting up the renderer";
        return false;
    }
    return true;
}

bool GLRenderer::Impl::LinkPrograms(std::string& error) {
    if (!(litProgram = Link(kLitShader, "lit", error))) return false;
    if (!(shadowProgram = Link(kShadowShader, "shadow", error))) return false;
    if (!(billboardProgram = Link(kBillboardShader, "billboard", error))) return false;
    if (!(skyProgram = Link(kSkyShader, "sky", error))) return false;
    litTex = glGetUniformLocation(litProgram, "uTex");
    litUseTex = glGetUniformLocation(litProgram, "uUseTex");
    litTexST = glGetUniformLocation(litProgram, "uTexST");
    skyFwd = glGetUniformLocation(skyProgram, "uFwd");
    skyRight = glGetUniformLocation(skyProgram, "uRight");
    skyUp = glGetUniformLocation(skyProgram, "uUp");
    skyTan = glGetUniformLocation(skyProgram, "uTan");
    skyHorizon = glGetUniformLocation(skyProgram, "uHorizon");
    skyZenith = glGetUniformLocation(skyProgram, "uZenith");
    glGenVertexArrays(1, &skyVao);
    litViewProj = glGetUniformLocation(litProgram, "uViewProj");
    litLightDir = glGetUniformLocation(litProgram, "uLightDir");
    litEye = glGetUniformLocation(litProgram, "uEye");
    litFogColor = glGetUniformLocation(litProgram, "uFogColor");
    shadowViewProj = glGetUniformLocation(shadowProgram, "uViewProj");
    shadowLightDir = glGetUniformLocation(shadowProgram, "uLightDir");
    shadowGround = glGetUniformLocation(shadowProgram, "uGround");
    shadowColor = glGetUniformLocation(shadowProgram, "uColor");
    shadowFlat = glGetUniformLocation(shadowProgram, "uFlatten");
    bbViewProj = glGetUniformLocation(billboardProgram, "uViewProj");
    bbRight = glGetUniformLocation(billboardProgram, "uRight");
    bbUp = glGetUniformLocation(billboardProgram, "uUp");
    bbRound = glGetUniformLocation(billboardProgram, "uRound");
    return true;
}

// The per-frame instance and billboard buffers, at their starting sizes.
void GLRenderer::Impl::CreateStreams() {
    glGenBuffers(1, &instanceBuffer.id);
    instanceBuffer.Upload(GL_ARRAY_BUFFER, nullptr, 0);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer.id);
    instanceBuffer.capacity = kInitialInstances * sizeof(MeshInstance);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceBuffer.capacity), nullptr, GL_STREAM_DRAW);
    glGenBuffers(1, &billboardBuffer.id);
    glBindBuffer(GL_ARRAY_BUFFER, billboardBuffer.id);
    billboardBuffer.capacity = kInitialBillboards * sizeof(Billboard);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(billboardBuffer.capacity), nullptr, GL_STREAM_DRAW);
}

// Every primitive at every level of detail, and the billboards' quad.
void GLRenderer::Impl::BuildMeshes() {
    SetupPrim(kBox, BuildBox());
    SetupPrim(kSphere, Welded(BuildSphere(12, 18)));
    SetupPrim(kCylinder, Welded(BuildCylinder(18)));
    SetupPrim(kPlane, BuildPlane());
    SetupPrim(kDisc, Welded(BuildDisc(20)));
    SetupPrim(kSphereLow, Welded(BuildSphere(5, 8)));
    SetupPrim(kCylinderLow, Welded(BuildCylinder(8)));
    SetupPrim(kCapsule, Welded(BuildCapsule(6, 18)));
    SetupPrim(kCapsuleLow, Welded(BuildCapsule(2, 8)));
    SetupPrim(kSphereTiny, Welded(BuildSphere(4, 6)));
    SetupPrim(kCylinderTiny, Welded(BuildCylinder(6)));
    SetupPrim(kCapsuleTiny, Welded(BuildCapsule(1, 6)));
    SetupPrim(kSphereMicro, Welded(BuildSphere(2, 4)));
    SetupPrim(kCapsuleMicro, Welded(BuildCapsule(1, 4)));
    SetupPrim(kBoxHull, Welded(BuildBox(), true));
    SetupQuad();
}

FrameView GLRenderer::Impl::View(const RenderWorld& world, int width, int height) const {
    FrameView v;
    const Camera* cam = Camera::main();
    if (!cam && !world.cameras().empty()) cam = world.cameras().front();
    if (cam) {
        v.eye = cam->transform()->position();
        v.rot = cam->transform()->rotation();
        v.fov = cam->fieldOfView, v.nearP = cam->nearClipPlane, v.farP = cam->farClipPlane;
        v.bg = cam->backgroundColor;
        v.sky = cam->sky, v.skyHorizon = cam->skyHorizonColor, v.skyZenith = cam->skyZenithColor;
    }
    float scale = std::clamp(QualitySettings::resolutionScale(), 0.05f, 1.0f);
    v.width = width, v.height = height;
    v.rw = std::max(1, static_cast<int>(std::lround(width * scale)));
    v.rh = std::max(1, static_cast<int>(std::lround(height * scale)));
    v.viewProj = Mul(Perspective(v.fov, static_cast<float>(width) / std::max(height, 1), v.nearP, v.farP), ViewMatrix(v.eye, v.rot));
    v.fwd = v.rot * Vector3::forward();
    v.lightDir = Vector3(-0.35f, 1.0f, -0.45f).Normalized();
    v.planarShadows = QualitySettings::shadows();
    v.pixelsPerUnitAtDepth1 =
        std::max(static_cast<float>(height), 1.0f) / (2.0f * std::tan(v.fov * 0.5f * 3.14159265f / 180.0f));
    v.frustum = Frustum(v.viewProj);
    return v;
}

void GLRenderer::Impl::Collect(const RenderWorld& world, const FrameView& v, RenderStats& st) {
    for (int p = 0; p < kPrimCount; ++p) opaque[p].clear(), casters[p].clear();
    faded.clear();
    texBatchCount = 0;
    blobs.clear();
    blobRoots.clear();
    particles.clear();
    sprites.clear();

    BeginPoses();
    for (const MeshRenderer* r : world.meshRenderers()) CollectMesh(*r, v, st);
    if (!v.planarShadows) CollectBlobs(v);
    for (int p = 0; p < kPrimCount; ++p) st.shadows += static_cast<int>(casters[p].size());
    st.shadows += static_cast<int>(blobs.size());

    CollectBillboards(world);
    st.particles = static_cast<int>(particles.size());
    st.sprites = static_cast<int>(sprites.size());
    std::sort(faded.begin(), faded.end(), [](const Faded& a, const Faded& b) { return a.depth > b.depth; });
}

// Files one renderer's piece under what draws it: opaque or faded, with the level of detail its size
// on screen asks for, and its planar shadow when that falls into view.
void GLRenderer::Impl::CollectMesh(const MeshRenderer& r, const FrameView& v, RenderStats& st) {
    const Transform* t = r.transform();
    const Pose pose = WorldPose(t);
    Mat4 object = TRS(pose.position, pose.rotation, pose.scale);
    Color c = r.EffectiveColor();
    bool isFaded = c.a < 0.999f;
    Prim prim;
    Mat4 mat;
    if (!Piece(r, object, prim, mat)) return;
    bool casts = !isFaded && CastsShadow(r, mat);
    Vector3 centre = Origin(mat);
    float radius = BoundRadius(mat);
    bool seen = v.frustum.Sees(centre, radius);
    float size = v.Pixels(RoundWidth(mat), centre);
    // The flattened piece lies round the foot of the light ray through its centre, stretched by at
    // most 1 / lightDir.y.
    bool shadowSeen = false;
    if (casts && v.planarShadows && size >= kNoShadowPixels) {
        const Vector3& l = v.lightDir;
        float h = std::max(centre.y - kShadowGround, 0.0f);
        Vector3 foot(centre.x - l.x * h / l.y, kShadowGround, centre.z - l.z * h / l.y);
        shadowSeen = v.frustum.Sees(foot, radius / l.y);
    }
    MeshInstance inst;
    if (seen || shadowSeen) Store(inst, mat, c);
    if (seen) {
        TexUse tex;
        if (const Material* m = r.EffectiveMaterial(0); m && !m->mainTexture.empty()) {
            tex.tex = textures.Get(m->mainTexture, true).id;
            tex.st[0] = m->mainTextureScale.x, tex.st[1] = m->mainTextureScale.y;
            tex.st[2] = m->mainTextureOffset.x, tex.st[3] = m->mainTextureOffset.y;
        }
        Prim shown = size < kMicroPixels    ? Micro(prim)
                     : size < kTinyPixels   ? Tiny(prim)
                     : size < kCoarsePixels ? Coarse(prim)
                                            : prim;
        if (isFaded) faded.push_back({Vector3::Dot(centre - v.eye, v.fwd), shown, inst, tex});
        else if (tex.tex) TexturedList(shown, tex).push_back(inst);
        else opaque[shown].push_back(inst);
        ++st.meshes;
        if (isFaded) ++st.transparent;
    } else {
        ++st.culled;
    }
    if (shadowSeen) casters[ShadowDetail(prim, size)].push_back(inst);
    if (casts && !v.planarShadows) blobRoots.push_back(t->root());
}

// One soft blob under each figure (a root holding casters), where planar shadows are off.
void GLRenderer::Impl::CollectBlobs(const FrameView& v) {
    std::sort(blobRoots.begin(), blobRoots.end());
    blobRoots.erase(std::unique(blobRoots.begin(), blobRoots.end()), blobRoots.end());
    for (const Transform* root : blobRoots) {
        Vector3 p = root->position();
        float s = std::clamp(std::fabs(root->lossyScale().x), 0.3f, 4.0f) * 1.1f;
        if (!v.frustum.Sees(Vector3(p.x, kShadowGround, p.z), s * 0.5f)) continue;
        MeshInstance inst;
        Store(inst, TRS(Vector3(p.x, 0.02f, p.z), Quaternion::identity(), Vector3(s, 1, s)), Color(0, 0, 0, 0.35f));
        blobs.push_back(inst);
    }
}

void GLRenderer::Impl::CollectBillboards(const RenderWorld& world) {
    for (const ParticleSystem* ps : world.particleSystems()) {
        const Particle* parts = ps->particles();
        for (int i = 0; i < ps->particleCount(); ++i) {
            const Particle& q = parts[i];
            float life = q.lifetime > 0 ? q.age / q.lifetime : 1;
            float fade = life > 0.6f ? std::max(0.0f, 1 - (life - 0.6f) / 0.4f) : 1;
            particles.push_back({{q.position.x, q.position.y, q.position.z}, q.size, {q.color.r, q.color.g, q.color.b, q.color.a * fade}});
        }
    }
    for (const SpriteRenderer* s : world.spriteRenderers()) {
        if (s->sprite.empty()) continue;
        Vector3 p = s->transform()->position();
        float size = std::fabs(s->transform()->lossyScale().x);
        sprites.push_back({{p.x, p.y, p.z}, size, {s->color.r, s->color.g, s->color.b, s->color.a}});
    }
}

// Binds the scene image (the window, or an image of the scaled size) and clears it.
void GLRenderer::Impl::BeginTarget(const FrameView& v) {
    if (v.scaled()) {
        EnsureFbo(v.rw, v.rh);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, v.rw, v.rh);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(v.bg.r, v.bg.g, v.bg.b, 1);
    glClearStencil(0);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind counter-clockwise about their outward normals in the engine's left-handed world;
    // the view matrix mirrors z into GL's right-handed eye space, so on screen their fronts turn clockwise.
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
}

// Behind everything: no depth written, so the scene draws over it.
int GLRenderer::Impl::DrawSky(const FrameView& v) {
    Vector3 right = v.rot * Vector3::right(), up = v.rot * Vector3::up();
    float tanY = std::tan(v.fov * 0.5f * 3.14159265f / 180.0f);
    glUseProgram(skyProgram);
    glUniform3f(skyFwd, v.fwd.x, v.fwd.y, v.fwd.z);
    glUniform3f(skyRight, right.x, right.y, right.z);
    glUniform3f(skyUp, up.x, up.y, up.z);
    glUniform2f(skyTan, tanY * static_cast<float>(v.width) / std::max(v.height, 1), tanY);
    glUniform3f(skyHorizon, v.skyHorizon.r, v.skyHorizon.g, v.skyHorizon.b);
    glUniform3f(skyZenith, v.skyZenith.r, v.skyZenith.g, v.skyZenith.b);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    return 1;
}

// The opaque solids: plain ones a call per primitive, then textured ones a call per batch.
int GLRenderer::Impl::DrawLit(const FrameView& v) {
    int calls = 0;
    glUseProgram(litProgram);
    glUniform1i(litTex, 0);
    glUniform1f(litUseTex, 0);
    glUniformMatrix4fv(litViewProj, 1, GL_FALSE, v.viewProj.m);
    glUniform3f(litLightDir, v.lightDir.x, v.lightDir.y, v.lightDir.z);
    glUniform3f(litEye, v.eye.x, v.eye.y, v.eye.z);
    glUniform3f(litFogColor, v.bg.r, v.bg.g, v.bg.b);
    for (int p = 0; p < kPrimCount; ++p) calls += DrawInstances(static_cast<Prim>(p), opaque[p].data(), opaque[p].size());
    for (size_t i = 0; i < texBatchCount; ++i) {
        const TexBatch& b = texBatches[i];
        UseTexture(b.tex);
        calls += DrawInstances(b.prim, b.list.data(), b.list.size());
    }
    glUniform1f(litUseTex, 0);
    return calls;
}

// Shadows: darken the ground once per pixel (the stencil keeps overlaps from darkening twice).
int GLRenderer::Impl::DrawShadows(const FrameView& v) {
    bool anyCaster = false;
    for (int p = 0; p < kPrimCount; ++p) anyCaster |= !casters[p].empty();
    if (!anyCaster && blobs.empty()) return 0;
    int calls = 0;
    glUseProgram(shadowProgram);
    glUniformMatrix4fv(shadowViewProj, 1, GL_FALSE, v.viewProj.m);
    glUniform3f(shadowLightDir, v.lightDir.x, v.lightDir.y, v.lightDir.z);
    glUniform1f(shadowGround, kShadowGround);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    // Flattened along the light, a closed convex caster's faces toward the light cover its shadow
    // once and the faces away from it cover it again: the latter come out wound the other way seen
    // from above, so back-face culling drops them (half the triangles filled).
    glEnable(GL_CULL_FACE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_EQUAL, 0, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1, -1);
    glUniform1f(shadowFlat, 1);
    glUniform4f(shadowColor, 0, 0, 0, 0.38f);
    for (int p = 0; p < kPrimCount; ++p) calls += DrawInstances(ShadowMesh(static_cast<Prim>(p)), casters[p].data(), casters[p].size());
    glUniform1f(shadowFlat, 0);
    glDisable(GL_CULL_FACE);
    glUniform4f(shadowColor, 0, 0, 0, 1);  // blobs carry their own alpha
    calls += DrawInstances(kDisc, blobs.data(), blobs.size());
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_STENCIL_TEST);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    return calls;
}

// Faded solids (walls between the camera and the horde), farthest first.
int GLRenderer::Impl::DrawFaded() {
    if (faded.empty()) return 0;
    int calls = 0;
    glUseProgram(litProgram);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Faded& f : faded) {
        UseTexture(f.tex);
        calls += DrawInstances(f.prim, &f.inst, 1);
    }
    glUniform1f(litUseTex, 0);
    glDepthMask(GL_TRUE);
    return calls;
}

// Billboards: sprites as squares, particles as soft discs.
int GLRenderer::Impl::DrawBillboardPass(const FrameView& v) {
    if (sprites.empty() && particles.empty()) return 0;
    int calls = 0;
    Vector3 right = v.rot * Vector3::right(), up = v.rot * Vector3::up();
    glUseProgram(billboardProgram);
    glUniformMatrix4fv(bbViewProj, 1, GL_FALSE, v.viewProj.m);
    glUniform3f(bbRight, right.x, right.y, right.z);
    glUniform3f(bbUp, up.x, up.y, up.z);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glUniform1f(bbRound, 0);
    calls += DrawBillboards(sprites);
    glDepthMask(GL_FALSE);
    glUniform1f(bbRound, 1);
    calls += DrawBillboards(particles);
    glDepthMask(GL_TRUE);
    return calls;
}

// Leaves the GL state as found and scales the scene image up to the window.
void GLRenderer::Impl::EndTarget(const FrameView& v) {
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    if (v.scaled()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, v.rw, v.rh, 0, 0, v.width, v.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, v.width, v.height);
}

void GLRenderer::Render(const RenderWorld& world, int width, int height) {
    auto start = std::chrono::steady_clock::now();
    Impl& g = *impl_;
    RenderStats st;
    const FrameView view = g.View(world, width, height);
    st.renderWidth = view.rw, st.renderHeight = view.rh;
    g.Collect(world, view, st);
    st.collectMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    g.BeginTarget(view);
    if (view.sky) st.drawCalls += g.DrawSky(view);
    st.drawCalls += g.DrawLit(view);
    // The solids go to the rasteriser now: a software renderer's threads fill them in while this
    // thread goes on setting up the shadows (a GPU is simply handed its work a little earlier).
    glFlush();
    st.drawCalls += g.DrawShadows(view);
    st.drawCalls += g.DrawFaded();
    st.drawCalls += g.DrawBillboardPass(view);
    g.EndTarget(view);
    st.cpuMilliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    stats_ = st;
}

}  // namespace platform
