/*
 * Exercises a material's name-based property access, blending and loading from JSON. Values set by
 * name are read back through fields and getters, and lookups of missing names are checked through
 * an error log that must stay empty until then. Blending is checked against hand-computed colours,
 * including factors outside 0 to 1. Loading goes through the asset reader, first with a valid
 * document, then with a table of bad ones whose error must give the file, the place and the
 * problem.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/assets/AssetReader.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/Material.h"
#include "tests/platform/render/RenderTestSupport.h"

using namespace platform;
using render_test::ErrorLog;

namespace {

// Compares per channel with a small tolerance, because blended colours come from float arithmetic;
// values that are merely stored are compared exactly elsewhere.
void ExpectColor(const Color& expected, const Color& actual) {
    EXPECT_NEAR(expected.r, actual.r, 1e-5f);
    EXPECT_NEAR(expected.g, actual.g, 1e-5f);
    EXPECT_NEAR(expected.b, actual.b, 1e-5f);
    EXPECT_NEAR(expected.a, actual.a, 1e-5f);
}

}  // namespace

TEST(MaterialTest, NamedPropertiesMapOntoFieldsAndMissingOnesAreReported) {
    ErrorLog errors;
    Material m;
    m.assetPath = "Materials/Zombie";
    m.SetColor("_Color", Color::red());
    EXPECT_EQ(m.color, Color::red());
    m.SetColor("_EmissionColor", Color::blue());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color::blue());
    m.SetFloat("_Glossiness", 0.3f);
    // Setting the same name again must replace the entry, not append a second one, hence the size
    // of 1 below.
    m.SetFloat("_Glossiness", 0.7f);
    EXPECT_EQ(m.floats.size(), 1u);
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.7f);
    m.SetTextureOffset("_MainTex", {0.25f, 0.5f});
    EXPECT_EQ(m.mainTextureOffset, Vector2(0.25f, 0.5f));
    EXPECT_TRUE(m.HasProperty("_MainTex"));
    EXPECT_FALSE(m.HasProperty("_Cutoff"));
    EXPECT_TRUE(errors.lines.empty());

    // Reading a missing property yields a neutral value, clear or 0, and logs an error naming both
    // the material and the property.
    EXPECT_EQ(m.GetColor("_RimColor"), Color::clear());
    EXPECT_FLOAT_EQ(m.GetFloat("_Cutoff"), 0);
    // A rejected write must not spill into the main texture's offset, which keeps its earlier
    // value.
    m.SetTextureOffset("_BumpMap", {1, 1});
    EXPECT_EQ(m.mainTextureOffset, Vector2(0.25f, 0.5f));
    EXPECT_TRUE(errors.Contains("Materials/Zombie", "\"_RimColor\""));
    EXPECT_TRUE(errors.Contains("Materials/Zombie", "\"_Cutoff\""));
    EXPECT_TRUE(errors.Contains("Materials/Zombie", "\"_BumpMap\""));
}

TEST(MaterialTest, LerpBlendsColoursAndSharedFloatsAndClampsT) {
    Material a, b;
    a.color = Color(0, 0, 0, 1);
    b.color = Color(1, 0.5f, 0, 0);
    a.SetFloat("_Glossiness", 0);
    b.SetFloat("_Glossiness", 1);
    a.SetColor("_EmissionColor", Color::black());
    b.SetColor("_EmissionColor", Color::white());
    b.SetFloat("_OnlyInB", 9);

    Material m;
    m.SetFloat("_Mine", 3);
    // At 0.25 green goes from 0 to 0.5 and gives 0.125, while alpha falls from 1 to 0.75.
    m.Lerp(a, b, 0.25f);
    ExpectColor(Color(0.25f, 0.125f, 0, 0.75f), m.color);
    EXPECT_FLOAT_EQ(m.GetFloat("_Glossiness"), 0.25f);
    ExpectColor(Color(0.25f, 0.25f, 0.25f, 1), m.GetColor("_EmissionColor"));
    EXPECT_EQ(m.FindFloat("_OnlyInB"), nullptr);  // only blended where both ends have it
    EXPECT_FLOAT_EQ(m.GetFloat("_Mine"), 3);

    // A factor of 3 acts as 1 and -1 as 0; unclamped, red would reach 3 here.
    m.Lerp(a, b, 3.0f);
    ExpectColor(b.color, m.color);
    m.Lerp(a, b, -1.0f);
    ExpectColor(a.color, m.color);
}

TEST(MaterialTest, ReadsAsADataAssetAndRefusesBadFieldsWithThePlace) {
    const char* file = "Materials/Test.json";
    std::unique_ptr<Asset> asset(AssetReader::ReadAsset(file, Json::parse(R"({"type": "Material", "fields": {
        "shader": "Unlit", "color": [1, 0, 0], "mainTexture": "Textures/Pavement", "mainTextureOffset": [0.5, 0.25],
        "floats": [{"name": "_Cutoff", "value": 0.4}]}})")));
    auto* m = dynamic_cast<Material*>(asset.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader, "Unlit");
    // The document gives three numbers, so this also checks the alpha the reader fills in.
    EXPECT_EQ(m->color, Color::red());
    EXPECT_EQ(m->mainTexture, "Textures/Pavement");
    EXPECT_EQ(m->mainTextureOffset, Vector2(0.5f, 0.25f));
    EXPECT_FLOAT_EQ(m->GetFloat("_Cutoff"), 0.4f);

    struct Case {
        const char* fields;
        const char* place;
        const char* problem;
    };
    // Places are zero-based paths into the document: a repeated name is reported at the second
    // entry, floats[1], not the first.
    const Case cases[] = {
        {R"({"mainTextureOffset": [1, 2, 3]})", "fields.mainTextureOffset", "2 numbers"},
        {R"({"mainTextureOffset": [1, "x"]})", "fields.mainTextureOffset[1]", "expected a number"},
        {R"({"floats": [{"name": "_A", "value": 1}, {"name": "_A", "value": 2}]})", "fields.floats[1].name", "given twice"},
        {R"({"colors": [{"name": "", "value": [1, 1, 1]}]})", "fields.colors[0].name", "needs a name"},
        {R"({"colors": [{"name": "_Color", "value": [1, 1, 1]}]})", "fields.colors[0].name", "main colour"},
        {R"({"mainTexture": "Textures/Gone"})", "fields.mainTexture", "no picture \"Textures/Gone\""},
        {R"({"mainTexture": "../Textures/Bricks"})", "fields.mainTexture", "outside the asset folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        try {
            Json doc = {{"type", "Material"}, {"fields", Json::parse(c.fields)}};
            // A refusal throws before the delete runs; an accepted document is freed here and then
            // recorded as a failure.
            delete AssetReader::ReadAsset(file, doc);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            EXPECT_EQ(e.file, file);
            EXPECT_EQ(e.place, c.place);
            EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.problem;
        }
    }
}
