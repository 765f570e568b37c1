// Where the file system renames over a name in steps (FUSE), the old output
// stands aside under a hidden name while the new one takes its name: a
// failure at any step of that leaves the old output or the new one at the
// name, never neither, and the old one put back when the new one did not
// take it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "temp_dir.h"

namespace {

using engine::Fault;
using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Op;
using testing_support::Bytes;
using testing_support::Pattern;
using testing_support::TempDir;

const Bytes kSource = Pattern(5000, 5);
const Bytes kOldOutput = Pattern(700, 6);

class InSteps : public FaultyAccess {
public:
    using FaultyAccess::FaultyAccess;
    bool RenamesInSteps(engine::Handle) override { return true; }
};

bool HiddenLeft(const TempDir& dir) {
    for (const std::string& name : dir.List())
        if (name.rfind(".splitmerge-", 0) == 0) return true;
    return false;
}

TEST(ReplaceInSteps, AFailureAtAnyStepLeavesTheOldOutputOrTheNewOneAtItsName) {
    int failures = 0;
    for (Op op : {Op::Open, Op::Lock, Op::MoveAside, Op::Publish, Op::FlushFolder, Op::Remove, Op::Flush}) {
        for (int nth = 1; nth < 40; ++nth) {
            TempDir dir;
            dir.Write("src", kSource);
            std::string error;
            ASSERT_TRUE(engine::SplitFile(dir / "src", error, 1000)) << error;
            dir.Write("out", kOldOutput);
            InSteps fa(op, nth, op == Op::Lock ? Fault::InUse : Fault::WriteError);
            bool ok = false;
            {
                Installed installed(fa);
                ok = engine::AssembleFile(dir / "src.tpl", dir / "out");
            }
            if (!fa.injected()) break;
            SCOPED_TRACE(std::string(reliability::Name(op)) + " failed at its call " + std::to_string(nth));
            ASSERT_TRUE(dir.Exists("out")) << "the output's name leads nowhere";
            const Bytes out = dir.Read("out");
            EXPECT_TRUE(out == kOldOutput || out == kSource) << "a mixed output of " << out.size() << " bytes";
            if (out == kOldOutput) {
                EXPECT_FALSE(ok) << "done, yet the old output is at the name";
                EXPECT_FALSE(HiddenLeft(dir)) << "the old output, put back, left a hidden file";
            }
            if (!ok) ++failures;
        }
    }
    EXPECT_GT(failures, 5);
}

}  // namespace
