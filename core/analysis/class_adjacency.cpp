/*
 * Writes a text table of cell adjacencies between the non-background classes of a landscape.
 * gen_AdjMatrix reads totals already gathered in each class's m_Sums, so CClass::Consolidate must
 * have run first. The finished string goes to Mk_AdjMatrix, which pairs it with the run number.
 */
#include "core/analysis/class_adjacency.h"

#include "core/analysis/landscape.h"
#include "core/services/class_descriptor.h"

#include <algorithm>
#include <cstdio>

namespace qtr {

namespace {

// Only digits, signs and blanks are formatted here, so a narrow buffer widens as is.
template <typename... Args> void append(std::wstring& out, char const* format, Args... args) {
    char buffer[64];
    // The return value is the full length wanted, so a 70-character result is cut to the 63 that
    // fit before the terminator.
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n > 0)
        out.append(buffer,
                   buffer + std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
}

} // namespace

std::shared_ptr<IAdjMatrix> Mk_AdjMatrix(int32_t run, std::wstring text) {
    return std::make_shared<CAdjMatrix>(run, std::move(text));
}

std::shared_ptr<IAdjMatrix> CLandscape::gen_AdjMatrix(std::wstring const& source,
                                                      int32_t run) const {
    // Rows and columns: the classes not flagged background, in the order the scan met them.
    std::vector<CClass const*> classes;
    for (auto const& c : m_Classes)
        if (c->m_Descriptor && !c->m_Descriptor->is_Background())
            classes.push_back(c.get());

    std::wstring head = source + L" \nClass ID / ID";
    std::wstring rows;
    for (CClass const* i : classes) {
        // One piece feeds both header and row label, which keeps columns and rows in the same
        // order.
        std::wstring piece;
        append(piece, ", %d", i->m_Descriptor->get_ID());
        head += piece;
        rows += piece;
        CClassDATA const& s = i->m_Sums;
        for (CClass const* k : classes) {
            if (k->m_ClassIDX == i->m_ClassIDX) {
                // CountAdjacency zeroes a class's own entry in m_Adjacency, so the diagonal comes
                // from the like-adjacency sums.
                append(rows, ", %6.0f", s.m_sumIntLikeAdj + s.m_sumExtLikeAdj);
            } else {
                long long n = 0;
                std::size_t const at = static_cast<std::size_t>(k->m_ClassIDX);
                // The list may end before this class's index; such a pair counts 0, as does a
                // negative index, which casts to a huge one.
                if (at < s.m_Adjacency.size())
                    n = static_cast<long long>(s.m_Adjacency[at].m_IntAdj +
                                               s.m_Adjacency[at].m_ExtAdj);
                append(rows, ", %lld", n);
            }
        }
        append(rows, ", %6.0f", s.m_sumIntBackAdj + s.m_sumExtBackAdj);
        rows += L"\n";
    }
    std::wstring text;
    // Without classes the text stays empty, with no lone header.
    if (!classes.empty())
        text = head + L", background\n" + rows;
    return Mk_AdjMatrix(run, std::move(text));
}

} // namespace qtr
