// Every input that ever crashed, hung or escaped a reader (found by the fuzzers of fuzz/ or by hand)
// is kept in tests/fixtures/fuzz and read again here: each must now be read or refused, nothing else.
#include <gtest/gtest.h>

#include <filesystem>

#include "fuzz/FuzzTargets.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
std::vector<fs::path> Inputs(const char* folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(fs::path("tests/fixtures/fuzz") / folder))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

TEST(FuzzFixturesTest, EveryAssetInputFoundIsReadOrRefused) {
    auto inputs = Inputs("assets");
    ASSERT_FALSE(inputs.empty());
    for (const auto& p : inputs) {
        SCOPED_TRACE(p.string());
        EXPECT_NO_THROW(fuzz::ReadAssetText(test_support::ReadBytes(p)));
    }
}

TEST(FuzzFixturesTest, EveryScriptInputFoundIsReadOrRefused) {
    auto inputs = Inputs("scripts");
    ASSERT_FALSE(inputs.empty());
    for (const auto& p : inputs) {
        SCOPED_TRACE(p.string());
        EXPECT_NO_THROW(fuzz::ReadScriptText(test_support::ReadBytes(p)));
    }
}
