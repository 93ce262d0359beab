#include "db/engine/core/SafeObject.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

namespace cairn {
namespace {

// Reading the marker of a freed object would itself be undefined, so the
// addresses of the live objects are kept too and asked first.
struct TLiveObjects {
    std::mutex Section;
    std::unordered_set<const TSafeObject*> Objects;
};

TLiveObjects& LiveObjects()
{
    static TLiveObjects live;
    return live;
}

}  // namespace

TSafeObject::TSafeObject()
{
    std::copy(SafeObjectMarker.begin(), SafeObjectMarker.end(), FMarker.begin());
    TLiveObjects& live = LiveObjects();
    std::lock_guard lock(live.Section);
    live.Objects.insert(this);
}

TSafeObject::TSafeObject(const TSafeObject&) : TSafeObject()
{
}

TSafeObject::~TSafeObject()
{
    {
        TLiveObjects& live = LiveObjects();
        std::lock_guard lock(live.Section);
        live.Objects.erase(this);
    }
    // Volatile, so the clearing is not dropped as a store to a dying object.
    volatile char* marker = FMarker.data();
    for (std::size_t i = 0; i < FMarker.size(); ++i)
        marker[i] = 0;
}

bool TSafeObject::HasMarker() const
{
    return std::equal(FMarker.begin(), FMarker.end(), SafeObjectMarker.begin());
}

bool TSafeObject::IsValid(const TSafeObject* Object)
{
    if (Object == nullptr)
        return false;
    TLiveObjects& live = LiveObjects();
    std::lock_guard lock(live.Section);
    return live.Objects.contains(Object) && Object->HasMarker();
}

}  // namespace cairn
