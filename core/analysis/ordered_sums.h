#pragma once

// Sums over millions of patch records in a fixed order. A plain loop waits for every
// record, which lies anywhere in memory; here each patch's terms are formed on the pool, a
// part of the list at a time, and then added on the calling thread in the list's order:
// every sum gets the same terms in the same order, so the same bits.

#include "core/analysis/patch.h"
#include "core/services/parallel.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace qtr {

// Patches a worker forms the terms of at a time, and patches whose terms are held at once.
constexpr std::size_t kOrderedPart = std::size_t(1) << 14;
constexpr std::size_t kOrderedAtOnce = std::size_t(1) << 19;

// Threads for an ordered pass over `patches` records: a short list is summed on the calling
// thread, as starting the pool would cost more.
inline unsigned OrderedThreads(std::size_t patches) {
    constexpr std::size_t kPatchesForThreads = 4096;
    return patches < kPatchesForThreads ? 1u : get_ThreadCount();
}

// Calls f(patch) for the patches of a list of patch pointers in order, asking for the
// records a few patches ahead: a loop whose sums must keep the list's order still need not
// wait for every record.
template <class List, class F> void WalkInOrder(List const& list, F&& f) {
    std::size_t const n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        PrefetchAhead(list, i, n);
        f(*list[i]);
    }
}

// For each list of `lists` (pointers to lists of patch pointers) in turn and each patch of
// it in order, `form(patch, terms)` fills the patch's T terms and `add(terms)` takes them.
// `form` runs on `threads` threads and reads only the patch and nothing `add` changes; `add`
// runs on the calling thread. `part` and `at_once` size the pieces, as above.
template <std::size_t T, class Lists, class Form, class Add>
void SumInOrder(Lists const& lists, unsigned threads, Form const& form, Add&& add,
                std::size_t part = kOrderedPart, std::size_t at_once = kOrderedAtOnce) {
    if (threads <= 1) {
        // On one thread the terms are added as they are formed: held, millions of them would
        // go out to memory and back. Cleared once: a term `form` leaves unset holds no garbage.
        std::array<double, T> one{};
        for (auto const* list : lists)
            WalkInOrder(*list, [&](CPatch const& p) {
                form(p, one.data());
                add(static_cast<double const*>(one.data()));
            });
        return;
    }
    part = std::max<std::size_t>(part, 1);
    at_once = std::max<std::size_t>(at_once, 1);
    std::vector<std::array<double, T>> terms;
    for (auto const* list : lists) {
        std::size_t const n = list->size();
        for (std::size_t from = 0; from < n; from += at_once) {
            std::size_t const count = std::min(at_once, n - from);
            terms.resize(count);
            parallel_for((count + part - 1) / part, 1, threads,
                         [&](std::size_t b, std::size_t e, unsigned) {
                             std::size_t const last = std::min(count, e * part);
                             for (std::size_t i = b * part; i < last; ++i) {
                                 PrefetchAhead(*list, from + i, from + last);
                                 form(*(*list)[from + i], terms[i].data());
                             }
                         });
            for (std::size_t i = 0; i < count; ++i)
                add(static_cast<double const*>(terms[i].data()));
        }
    }
}

} // namespace qtr
