// What the reader refuses beyond the limits of the format: nesting depth and numbers that do not fit.
#include <gtest/gtest.h>

#include "platform/assets/AssetReader.h"
#include "platform/assets/Resources.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/tween/Ease.h"

using namespace platform;

namespace {

// One field for each kind of number the tests feed in: a signed int, an 8-bit unsigned, a float, a
// vector component, a list element and an enum. The class name is part of the tests, since
// WithFields asks for it as "Tuning" and the expected places repeat it.
class Tuning : public Behaviour {
    PLATFORM_REFLECT(Tuning, Behaviour)
public:
    int amount = 0;
    unsigned char small = 0;
    float range = 0;
    Vector3 offset;
    std::vector<float> speeds;
    Ease ease = Ease::Linear;
};
PLATFORM_DEFINE_TYPE(Tuning)
void Tuning::Reflect(TypeBuilder<Tuning>& t) {
    // These strings are the JSON keys of the cases and also the last part of a reported place, so
    // renaming one means changing both.
    t.Field("amount", &Tuning::amount)
        .Field("small", &Tuning::small)
        .Field("range", &Tuning::range)
        .Field("offset", &Tuning::offset)
        .Field("speeds", &Tuning::speeds)
        .Field("ease", &Tuning::ease);
}

class AssetLimitsTest : public ::testing::Test {
protected:
    // Reads `text` as a template file; the error it is refused with, or nothing.
    std::optional<AssetError> Read(const std::string& text) {
        // Parse and ReadObjects both refuse by throwing AssetError, so a result does not say which
        // of them did; the form of its place does, a line and column from the text or a path from
        // the object tree. An exception of another type is not caught and fails the test.
        try {
            Json doc = AssetReader::Parse("T.json", text);
            AssetReader::ReadObjects("T.json", doc, engine.templates());
            return std::nullopt;
        } catch (const AssetError& e) {
            return e;
        }
    }
    // `fields` must be a whole JSON object, braces included; the tail closes the component, the
    // list and the template. The component is the first in its list, which is where the prefix
    // ".components[0] (Tuning).fields" comes from.
    static std::string WithFields(const std::string& fields) {
        return R"({"name": "T", "components": [{"type": "Tuning", "fields": )" + fields + "}]}";
    }
    Engine engine;
};

}  // namespace

TEST_F(AssetLimitsTest, NestingBeyondTheLimitIsRefusedWithItsPlaceWhateverTheDepth) {
    // Up to the limit a file reads (as far as nesting goes); beyond it, even far beyond it, the refusal
    // comes before anything recurses.
    std::string ok = std::string(AssetReader::kMaxNesting, '[') + std::string(AssetReader::kMaxNesting, ']');
    EXPECT_NO_THROW(AssetReader::Parse("T.json", ok));
    for (int depth : {AssetReader::kMaxNesting + 1, 100000, 1000000}) {
        SCOPED_TRACE(depth);
        std::string text = "{\"children\": \"[{\",\n \"x\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
        try {
            AssetReader::Parse("T.json", text);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            EXPECT_EQ(e.file, "T.json");
            // Brackets inside strings do not count; the place is where the limit was crossed.
            EXPECT_EQ(e.place, "line 2, column " + std::to_string(6 + AssetReader::kMaxNesting));
            // The message is matched against a literal 128, while the other checks follow
            // kMaxNesting, so a new limit needs a change here too.
            EXPECT_NE(e.problem.find("nested deeper than 128"), std::string::npos) << e.problem;
        }
    }
}

TEST_F(AssetLimitsTest, NumbersThatDoNotFitTheirFieldAreRefusedByPlace) {
    struct Case {
        // `fields` goes through WithFields, `place` is only what follows the common prefix, and
        // `problem` is a piece of the message rather than all of it.
        const char* fields;
        const char* place;
        const char* problem;
    };
    // Each value is valid JSON that a plain narrowing would damage. 1e39 fits a double but not a
    // float, whose largest value is about 3.4e38; 18446744073709551615 is 2^64 - 1 and would turn
    // into -1 as an int; 256 would wrap to 0 in an unsigned char. For `ease`, 6 is the last number
    // accepted.
    const Case cases[] = {
        {R"({"range": 1e39})", ".range", "out of range"},
        {R"({"range": -1e39})", ".range", "out of range"},
        {R"({"offset": [0, 1e39, 0]})", ".offset[1]", "out of range"},
        {R"({"speeds": [1, 2, -4e38]})", ".speeds[2]", "out of range"},
        {R"({"amount": 3000000000})", ".amount", "out of range"},
        {R"({"amount": -3000000000})", ".amount", "out of range"},
        {R"({"amount": 18446744073709551615})", ".amount", "out of range"},
        {R"({"small": 256})", ".small", "out of range"},
        {R"({"small": -1})", ".small", "out of range"},
        {R"({"ease": 7})", ".ease", "out of range"},
        {R"({"ease": -1})", ".ease", "out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        auto e = Read(WithFields(c.fields));
        // Stops here when the value was accepted, because the lines below read through the
        // optional.
        ASSERT_TRUE(e);
        EXPECT_EQ(e->place, std::string(".components[0] (Tuning).fields") + c.place);
        EXPECT_NE(e->problem.find(c.problem), std::string::npos) << e->problem;
    }
    // The edges of each range still read.
    EXPECT_FALSE(Read(WithFields(R"({"range": 3.4e38, "amount": -2147483648, "small": 255, "ease": 6})")));
}

TEST_F(AssetLimitsTest, ANumberBeyondEveryTypeIsRefusedWhereItStands) {
    try {
        // -1e400 is too large even for a double, so Parse refuses it before any field or type is
        // known and can only give a line and column. Column 11 is the minus sign, the start of the
        // number.
        AssetReader::Parse("T.json", "{\"a\": 1,\n \"range\": -1e400}");
        ADD_FAILURE() << "accepted";
    } catch (const AssetError& e) {
        EXPECT_EQ(e.place, "line 2, column 11");
        EXPECT_NE(e.problem.find("number overflow"), std::string::npos) << e.problem;
    }
}

TEST_F(AssetLimitsTest, PositionsAndScalesBeyondTheWorldAreRefused) {
    for (const char* key : {"position", "scale"}) {
        SCOPED_TRACE(key);
        // The bad value is the middle component and sits in a child, so the place has to carry the
        // child's index and name. It ends at the key, without the component index that a field
        // such as ".offset[1]" gets.
        auto e = Read(std::string(R"({"name": "T", "children": [{"name": "C", ")") + key + R"(": [0, -1e5, 0]}]})");
        ASSERT_TRUE(e);
        EXPECT_EQ(e->place, std::string(".children[0] (C).") + key);
        EXPECT_NE(e->problem.find("beyond +-10000"), std::string::npos) << e->problem;
        // The limit itself is allowed in both directions, here on the root object.
        EXPECT_FALSE(Read(std::string(R"({"name": "T", ")") + key + R"(": [10000, -10000, 1]})"));
    }
}

TEST_F(AssetLimitsTest, ALayerNumberBeyondTheIntegersIsRefused) {
    // 4294967296 is 2^32; cut down to 32 bits it would become 0 and pass for an ordinary layer
    // number.
    auto e = Read(R"({"name": "T", "layer": 4294967296})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->place, ".layer");
}

// What the parser would pass over in silence: the rest of a file after a NUL byte, and all but the
// last of a key given twice. Both are refused where they stand.
TEST_F(AssetLimitsTest, ANulByteOrAKeyGivenTwiceIsRefusedWhereItStands) {
    struct Case {
        std::string text, place, problem;
    };
    const Case cases[] = {
        {std::string("{\"name\": \"T\"}\n\0{\"more\": 1}", 26), "line 2, column 1", "a NUL byte"},
        {std::string("{\"name\": \"T\\u0000\"}\0", 20), "line 1, column 20", "a NUL byte"},
        {"{\"name\": \"A\",\n \"name\": \"B\"}", "line 2, column 2", "the key \"name\" is given twice in one object"},
        {R"({"name": "T", "children": [{"name": "C", "tag": "x", "tag": "y"}]})", "line 1, column 54",
         "the key \"tag\" is given twice"},
        {R"({"name": "T", "\u006eame": "U"})", "line 1, column 15", "the key \"\\u006eame\" is given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto e = Read(c.text);
        ASSERT_TRUE(e) << "accepted";
        EXPECT_EQ(e->place, c.place);
        EXPECT_NE(e->problem.find(c.problem), std::string::npos) << e->problem;
    }
    // The same key in two objects, or in a string, is no repetition.
    EXPECT_FALSE(Read(R"({"name": "T", "children": [{"name": "A"}, {"name": "B", "tag": "name: \"name\":"}]})"));
}
