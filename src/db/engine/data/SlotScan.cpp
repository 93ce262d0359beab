/*
 * Takes scanned blocks as records and numbers all but free slots, whose bytes hold the free
 * chain's link.
 */
#include "db/engine/data/SlotScan.h"

#include "db/engine/data/RecordLayout.h"

namespace cairn {

TRecord* TSlotScan::Next()
{
    TBuffer* Block = FScan.Next();
    if (Block == nullptr) return nullptr;
    auto* Slot = static_cast<TRecord*>(Block);
    if (Slot->Status() != RecordFree) Slot->SetOriginalNumber(FScan.Number());
    return Slot;
}

}  // namespace cairn
