#pragma once
// Shared helpers of the tree tests: an in-memory page store with its engine,
// key makers and a full-structure check.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "db/engine/core/DataEngine.h"
#include "db/engine/index/IndexTree.h"
#include "db/engine/index/KeyEncoding.h"
#include "db/engine/index/MemoryPageStore.h"
#include "db/engine/index/TreeVerifier.h"
#include "db/engine/file/FileTestSupport.h"

namespace cairn::testing {

using Bytes = std::vector<std::uint8_t>;

// The 5-byte key of a RecordID (indicator + INTEGER form).
inline Bytes RecordKey(std::int32_t RecordID)
{
    Bytes Key(5, 1);
    EncodeKeyInteger(RecordID, Key.data() + 1);
    return Key;
}

struct TTreeBench {
    TDataEngine Engine;
    TMemoryPageStore Store;
    TIndexTree Tree;

    TTreeBench(std::uint32_t PageSize, TKeyFormat Format, std::string Name = "Primary")
        : Store(Engine, PageSize, "t"), Tree(Store, 0, std::move(Format), std::move(Name))
    {
    }

    // Every finding of the tree and the free chain; empty when all is well.
    std::vector<std::string> Check(TTreeReport* Out = nullptr)
    {
        TTreeReport Report = VerifyTree(Store, 0, Tree.Format(), "Primary");
        if (Out) *Out = Report;
        std::vector<std::string> Findings = Report.Findings;
        for (std::string& Finding : VerifyFreeChain(Store, Report.Pages)) Findings.push_back(std::move(Finding));
        return Findings;
    }

    std::vector<std::pair<Bytes, std::uint32_t>> Contents()
    {
        std::vector<std::pair<Bytes, std::uint32_t>> Out;
        const std::size_t Size = Tree.Format().KeySize;
        Tree.Scan([&](const std::uint8_t* Key, std::uint32_t Number) {
            Out.emplace_back(Bytes(Key, Key + Size), Number);
            return true;
        });
        return Out;
    }
};

}  // namespace cairn::testing
