// Splitting a changed file again over its older set: a failure that can be
// known first leaves the older set whole; one half way (the failure walks)
// never leaves the older template over a mixture of old and new pieces.
#include <gtest/gtest.h>

#include <splitmerge/engine.h>
#include "temp_dir.h"

using namespace testing_support;
using engine::Describe;
using engine::Fault;

namespace {

class Resplit : public ::testing::Test {
protected:
    void SetUp() override {
        dir_.Write("m.bin", old_);
        std::string error;
        ASSERT_TRUE(engine::SplitFile(dir_ / "m.bin", error, 100)) << error;  // 16 pieces
        dir_.Write("m.bin", new_);
    }
    TempDir dir_;
    const Bytes old_ = Pattern(1600, 1);
    const Bytes new_ = Pattern(1600, 2);
};

TEST_F(Resplit, APieceNameItCannotWriteIsFoundBeforeTheOlderSetIsTouched) {
    const Bytes longer = Pattern(1700, 2);  // 17 pieces: one more than the older set
    dir_.Write("m.bin", longer);
    dir_.MakeFolder("m.bin.016");
    const Bytes tpl = dir_.Read("m.bin.tpl"), first = dir_.Read("m.bin.000");
    std::string error;
    EXPECT_FALSE(engine::SplitFile(dir_ / "m.bin", error, 100));
    EXPECT_EQ(error, Describe(Fault::IsFolder, dir_ / "m.bin.016"));
    EXPECT_EQ(dir_.Read("m.bin.tpl"), tpl);
    EXPECT_EQ(dir_.Read("m.bin.000"), first);
    ASSERT_TRUE(engine::AssembleFile(dir_ / "m.bin.tpl", dir_ / "out"));
    EXPECT_EQ(dir_.Read("out"), old_);
}

TEST_F(Resplit, ARefusedSplitTouchesNothingAndTheOlderSetStillAssembles) {
    const std::int32_t refused[] = {1600, 0, -5, 2147483647, 1};  // too small, /0, negative, overflow, too many
    dir_.Write("m.bin", Pattern(40000, 3));
    const auto before = dir_.List();
    for (std::int32_t unit : refused) {
        std::string error;
        if (unit == 1600) dir_.Write("m.bin", Pattern(1601, 3));
        EXPECT_FALSE(engine::SplitFile(dir_ / "m.bin", error, unit)) << unit;
        if (unit == 1600) dir_.Write("m.bin", Pattern(40000, 3));
    }
    EXPECT_EQ(dir_.List(), before);
    ASSERT_TRUE(engine::AssembleFile(dir_ / "m.bin.tpl", dir_ / "out"));
    EXPECT_EQ(dir_.Read("out"), old_);
}

}  // namespace
