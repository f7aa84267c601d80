// Failed lookups by name (see miss_report.h).

#include "foundation/debug/miss_report.h"

namespace missdetail {
std::atomic<MissObserver> g_observer{nullptr};
} // namespace missdetail

void missSetObserver(MissObserver observer) { missdetail::g_observer.store(observer, std::memory_order_relaxed); }
