// However many pieces, the engine holds only a handful of files open at once:
// 32767 pieces must work under the usual limit of 1024 descriptors.
#include <gtest/gtest.h>

#include <splitmerge/engine.h>
#include "faulty_access.h"
#include "temp_dir.h"

namespace {

using reliability::FaultyAccess;
using reliability::Installed;
using reliability::Op;
using testing_support::Pattern;
using testing_support::TempDir;

TEST(Descriptors, TheMostPiecesNeedNoMoreThanAFewOpenFiles) {
    TempDir dir;
    dir.Write("src", Pattern(32767));
    FaultyAccess split(Op::Count, 0, engine::Fault::None), assembly(Op::Count, 0, engine::Fault::None);
    std::string error;
    {
        Installed installed(split);
        ASSERT_TRUE(engine::SplitFile(dir / "src", error, 1)) << error;
    }
    {
        Installed installed(assembly);
        ASSERT_TRUE(engine::AssembleFile(dir / "src.tpl", dir / "out"));
    }
    // The source, one piece, its folder, the first piece that holds the set
    // (the one found and the one made in its place), and the first piece
    // kept for the flush of its file system.
    EXPECT_LE(split.mostOpen(), 6u);
    // The output, one piece, the output's folder, the template and its
    // folder, the first piece and the pieces' folder.
    EXPECT_LE(assembly.mostOpen(), 7u);
    EXPECT_EQ(dir.Read("out"), Pattern(32767));
}

}  // namespace
