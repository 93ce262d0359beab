/*
 * Pairs each index slot with its key builder, tree loader and key buffer; slot 0 counts too, so an
 * IndexCount of 2 gives three fills.
 */
#include "db/engine/index/IndexFill.h"

namespace cairn {

std::vector<TIndexFill> IndexFills(TIndexFile& Index)
{
    std::vector<TIndexFill> Fills;
    for (std::size_t Slot = 0; Slot <= Index.IndexCount(); ++Slot) {
        TKeyBuilder Builder = Index.KeyBuilder(Slot);
        const std::size_t KeySize = Builder.Format().KeySize;
        Fills.push_back({std::move(Builder), TTreeLoader(Index.Tree(Slot)), std::vector<std::uint8_t>(KeySize)});
    }
    return Fills;
}

}  // namespace cairn
