/*
 * Keeps the list of classes found in an integer layer and counts the cells of each, split by the
 * sign of the value. A value is looked up by magnitude, and the signed position of its entry is
 * what the layer stores; revert_cell goes the other way. Entries are only appended, so an index
 * once handed out stays good, through reset_counts too. Cells arrive through register_cell, or in
 * bulk through register_tally, which merges a band counted apart in a CCensusTally.
 */
#include "core/services/census.h"

#include "core/services/log.h"
#include "core/services/message_format.h"
#include "core/services/qtr_exception.h"

#include <algorithm>
#include <limits>
#include <string>

namespace qtr {

namespace {

// 2147483648 is held as INT_MIN, the only int of that magnitude.
std::int32_t class_value_of(std::int64_t mag) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(mag));
}

} // namespace

std::wstring background_NoDataClash(int no_data, int background) {
    std::int64_t const n = magnitude(no_data);
    if (magnitude(background) != n)
        return std::wstring();
    return format_Message(L"Background value and NO_DATA cannot share the same value "
                          L"(+/-%lld). Please fix the input dataset and re-run the analysis",
                          static_cast<long long>(n));
}

CCensus::CCensus(unsigned long class_limit, int no_data, int background)
    : m_ClassLimit(class_limit) {
    // The order of these additions fixes the indices: the reserved entry takes 0, no-data 1 and
    // background 2. No class may take index 0, because the lookups use 0 for a magnitude they do
    // not know.
    m_Entries.push_back(Item{0, 0, 0, 0});
    std::int64_t const n = magnitude(no_data);
    std::int64_t const b = magnitude(background);
    std::wstring const clash = background_NoDataClash(no_data, background);
    // With a negative no-data value add_class would not notice the clash, as that magnitude is not
    // put into the map; hence the test up front.
    if (!clash.empty()) {
        log_Add(SEV_ERROR, clash);
        throw qtr_exception(L"Data error encountered: ",
                            L"NO_DATA equals +/-BACKGROUND, see log for more details");
    }
    if (no_data < 0) {
        // A negative no-data value -k makes only the cells of -k no-data (the layer turns them
        // into background before they reach the census): the magnitude k stays free for the
        // class of the cells of +k, so the no-data entry is kept out of the value map.
        m_Entries.push_back(Item{class_value_of(n), 0, 0, 1});
    } else {
        add_class(n);
    }
    add_class(b);
}

int CCensus::add_class(std::int64_t mag) {
    if (m_ValueMap.count(mag) != 0)
        throw duplicate_class_in_census(std::to_wstring(mag));
    int const idx = static_cast<int>(m_Entries.size());
    m_Entries.push_back(Item{class_value_of(mag), 0, 0, idx});
    m_ValueMap.emplace(mag, idx);
    if (mag < kDirect)
        m_Direct[static_cast<std::size_t>(mag)] = idx;
    return idx;
}

void CCensus::count(Item& item, bool outside) {
    // Read before the counters move, so a class is counted once, at its first cell. The no-data
    // entry is left out, while the background counts towards the class limit.
    bool const was_empty = item.cells_in == 0 && item.cells_out == 0;
    ++m_CellCount;
    if (outside)
        ++item.cells_out;
    else
        ++item.cells_in;
    if (was_empty && item.idx >= 2)
        ++m_ClassCount;
}

// With no-data -1 and background 0, a first cell of 7 gets index 3 and is stored as 3; a later -7
// finds the same entry, counts as outside and is stored as -3.
int CCensus::register_cell(int value, bool raw) {
    std::int64_t const m = magnitude(value);
    int idx;
    if (raw) {
        // The caller passes a cell that already holds one of our indices.
        idx = static_cast<int>(m);
    } else if (m == m_LastMagnitude) {
        idx = m_LastIndex;
    } else {
        auto const found = m_ValueMap.find(m);
        idx = found != m_ValueMap.end() ? found->second : add_class(m);
        m_LastMagnitude = m;
        m_LastIndex = idx;
    }
    if (idx < idx_bgn(true)) {
        log_Add(SEV_ERROR, format_Message(L"Erroneous cell value: %d [idx: %d, a: %d]", value, idx,
                                          raw ? 1 : 0));
    }
    bool const outside = value < 0;
    count(m_Entries[idx], outside);
    if (m_ClassLimit != 0 && m_ClassCount > m_ClassLimit)
        throw too_many_classes_in_layer(std::to_wstring(m_ClassCount));
    return outside ? -idx : idx;
}

// The indices line up with the band's own codes. If 4 is the only class so far, at index 3, and
// the band met 7 and then 4, 7 is added as 4 and the result is {4, 3}: the band's code -1 becomes
// -4.
void CCensus::register_tally(CCensusTally const& tally, std::vector<int>& indices) {
    indices.clear();
    for (CCensusTally::Entry const& e : tally.entries()) {
        auto const found = m_ValueMap.find(e.magnitude);
        int const idx = found != m_ValueMap.end() ? found->second : add_class(e.magnitude);
        indices.push_back(idx);
        // Taken only after add_class, whose push can move the entries and leave an earlier
        // reference dangling.
        Item& item = m_Entries[static_cast<std::size_t>(idx)];
        if (item.cells_in == 0 && item.cells_out == 0 && idx >= 2)
            ++m_ClassCount;
        item.cells_in += e.cells_in;
        item.cells_out += e.cells_out;
        m_CellCount += static_cast<std::uint64_t>(e.cells_in) + e.cells_out;
        if (m_ClassLimit != 0 && m_ClassCount > m_ClassLimit)
            throw too_many_classes_in_layer(std::to_wstring(m_ClassCount));
    }
}

int CCensusTally::find_far(std::int64_t m) const {
    auto const found = m_Far.find(m);
    return found != m_Far.end() ? found->second : 0;
}

int CCensusTally::add(std::int64_t m) {
    m_Entries.push_back(Entry{m, 0, 0});
    // Read after the push, so codes start at 1 and 0 is left to mean a magnitude not met yet.
    int const idx = static_cast<int>(m_Entries.size());
    if (m < kDirect)
        m_Direct[static_cast<std::size_t>(m)] = idx;
    else
        m_Far.emplace(m, idx);
    return idx;
}

int CCensus::revert_cell(int cell) const {
    std::int32_t const v = m_Entries[static_cast<std::size_t>(magnitude(cell))].class_value;
    // Negating in 64 bits keeps INT_MIN (magnitude 2147483648) well defined.
    return cell >= 0 ? v
                     : static_cast<int>(static_cast<std::uint32_t>(-static_cast<std::int64_t>(v)));
}

// A negative no-data value is not found here: with -9999 the answer is 0 until a cell of +9999 has
// been registered.
int CCensus::class_index(int value) const {
    auto const found = m_ValueMap.find(magnitude(value));
    return found != m_ValueMap.end() ? found->second : 0;
}

bool CCensus::contains_class(int value) const {
    return m_ValueMap.count(magnitude(value)) != 0;
}

ICensus::Item const& CCensus::operator[](int i) const {
    return m_Entries[static_cast<std::size_t>(magnitude(i))];
}

// The class count must be zeroed along with the cells, because count raises it again only for an
// entry that was empty.
void CCensus::reset_counts() {
    m_CellCount = 0;
    m_ClassCount = 0;
    for (std::size_t i = 2; i < m_Entries.size(); ++i) {
        m_Entries[i].cells_in = 0;
        m_Entries[i].cells_out = 0;
    }
}

std::shared_ptr<ICensus> CCensus::clone() const {
    // The entries and lookup tables are copied by value, so the clone can register cells without
    // touching this census.
    return std::make_shared<CCensus>(*this);
}

int CCensus::get_LargestClassSize() const {
    int largest = 0;
    for (std::size_t i = 2; i < m_Entries.size(); ++i)
        largest = std::max(largest, m_Entries[i].cells_in);
    return largest;
}

} // namespace qtr
