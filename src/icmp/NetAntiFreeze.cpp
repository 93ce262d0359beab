#include "icmp/NetAntiFreeze.h"

#include <atomic>

namespace harrowmark::icmp {
namespace {

// The registered instance. Only its owner thread uses it, but a waiting
// thread reads the pointer, so it is atomic.
std::atomic<TNetAntiFreeze*> Registered{nullptr};

}  // namespace

TNetAntiFreeze::TNetAntiFreeze()
    : FOwnerThread(std::this_thread::get_id()), FPrevious(Registered.exchange(this))
{
}

TNetAntiFreeze::~TNetAntiFreeze()
{
    TNetAntiFreeze* expected = this;
    Registered.compare_exchange_strong(expected, FPrevious);
}

TNetAntiFreeze* TNetAntiFreeze::ForCurrentThread()
{
    TNetAntiFreeze* current = Registered.load();
    if (current == nullptr || !current->Active || current->FOwnerThread != std::this_thread::get_id()) {
        return nullptr;
    }
    return current;
}

void TNetAntiFreeze::AfterSlice(bool Readable)
{
    if ((Readable && OnlyWhenIdle) || !ProcessMessages) {
        return;
    }
    ProcessMessages(ApplicationHasPriority);
}

}  // namespace harrowmark::icmp
