#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qtr {

// Why a layer whose no-data and background values share a magnitude cannot be counted,
// in the words a run logs; empty when they differ.
std::wstring background_NoDataClash(int no_data, int background);

// Magnitude of a cell, no-data or background value, exact for every int including
// INT_MIN (whose magnitude does not fit an int).
inline std::int64_t magnitude(std::int32_t v) {
    return v < 0 ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
}

// Whether a dataset value is a no-data cell under the no-data value `no_data`. A no-data
// value of 0 or more makes both signs of its magnitude no-data; a negative one, -k, only
// the cells of -k: the cells of +k stay class k, so that no class is lost to the sign of
// the no-data value (-1 and 0 are common no-data values of land-cover products).
inline bool is_NoDataCell(std::int32_t value, std::int32_t no_data) {
    return value == no_data || (no_data > 0 && value == -no_data);
}

// The classes of one integer layer by magnitude. Index 0 is reserved, 1 is the no-data
// value, 2 the background value, and the classes follow from 3 in the order first met.
// A stored cell is the index with the sign of the dataset value (negative = outside).
// A negative no-data value keeps its magnitude out of the value map: that magnitude is
// the class of the positive cells that share it, registered like any other class.
class ICensus {
public:
    struct Item {
        // The magnitude of the class value. The one magnitude that does not fit an int,
        // 2147483648, is held as INT_MIN, the only int of that magnitude.
        std::int32_t class_value;
        std::int32_t cells_in;  // registered cells with a non-negative value
        std::int32_t cells_out; // registered cells with a negative value
        std::int32_t idx;
    };
    // Class magnitude to index, ascending by magnitude.
    using ClassMap = std::map<std::int64_t, int>;

    // Registers one cell and returns what the cell is to store. With raw true the value
    // already is a (signed) index of this census and is only counted.
    virtual int register_cell(int value, bool raw) = 0;
    // Registers `count` (at least one) cells of one value, as register_cell(value, false)
    // does one after the other, and returns what each is to store: a row is read in runs.
    virtual int register_cells(int value, std::uint32_t count) = 0;
    // The class value a stored cell stands for, with the cell's sign.
    virtual int revert_cell(int cell) const = 0;
    // Entries from index 2 on that hold any cell.
    virtual std::uint64_t class_count() const = 0;
    virtual std::uint64_t cell_count() const = 0;
    // Index of |value|, 0 when not registered.
    virtual int class_index(int value) const = 0;
    virtual bool contains_class(int value) const = 0;
    virtual ClassMap class_map() const = 0;
    // 2, or 1 when the no-data entry is to be included.
    virtual int idx_bgn(bool with_nodata) const = 0;
    // One past the last index.
    virtual int idx_end() const = 0;
    // Entry |i|; valid until a registration appends an entry.
    virtual Item const& operator[](int i) const = 0;
    // Zeroes the counts of entries 2 on and the cell count; keeps every entry.
    virtual void reset_counts() = 0;
    virtual std::shared_ptr<ICensus> clone() const = 0;
    // Largest inside count among the entries from index 2 on.
    virtual int get_LargestClassSize() const = 0;
    virtual ~ICensus() = default;
};

// What a band of cells holds, counted apart from the census so that bands can be counted
// at once: each magnitude the band meets, in the order it first meets them, with its
// cells. code() returns the band's own index of the cell's class (from 1), with the
// cell's sign, as register_cell returns the census's.
class CCensusTally {
public:
    struct Entry {
        std::int64_t magnitude;
        std::int32_t cells_in;
        std::int32_t cells_out;
    };

    int code(int value) {
        std::int64_t const m = magnitude(value);
        int idx;
        if (m == m_LastMagnitude) {
            idx = m_LastIndex;
        } else {
            idx = m < kDirect ? m_Direct[static_cast<std::size_t>(m)] : find_far(m);
            if (idx == 0)
                idx = add(m);
            m_LastMagnitude = m;
            m_LastIndex = idx;
        }
        Entry& e = m_Entries[static_cast<std::size_t>(idx - 1)];
        if (value < 0) {
            ++e.cells_out;
            return -idx;
        }
        ++e.cells_in;
        return idx;
    }
    std::vector<Entry> const& entries() const { return m_Entries; }

private:
    // Class values are mostly small: those below this are found without a search.
    static constexpr std::int64_t kDirect = 1024;

    int find_far(std::int64_t m) const;
    int add(std::int64_t m);

    std::vector<Entry> m_Entries;
    std::vector<int> m_Direct = std::vector<int>(kDirect, 0);
    std::map<std::int64_t, int> m_Far;
    std::int64_t m_LastMagnitude = -1;
    int m_LastIndex = 0;
};

class CCensus : public ICensus {
public:
    // Logs and throws qtr_exception ("Data error encountered: ") when the two values have
    // equal magnitudes. class_limit 0 means no limit.
    CCensus(unsigned long class_limit, int no_data, int background);

    int register_cell(int value, bool raw) override;
    int register_cells(int value, std::uint32_t count) override {
        int const stored = register_value(value);
        if (count > 1)
            count_more(stored, count - 1);
        return stored;
    }
    int revert_cell(int cell) const override;
    std::uint64_t class_count() const override { return m_ClassCount; }
    std::uint64_t cell_count() const override { return m_CellCount; }
    int class_index(int value) const override;
    bool contains_class(int value) const override;
    ClassMap class_map() const override { return m_ValueMap; }
    int idx_bgn(bool with_nodata) const override { return with_nodata ? 1 : 2; }
    int idx_end() const override { return static_cast<int>(m_Entries.size()); }
    Item const& operator[](int i) const override;
    void reset_counts() override;
    std::shared_ptr<ICensus> clone() const override;
    int get_LargestClassSize() const override;
    // Registers and counts a band's classes as register_cell would over the band's cells
    // in their order, throwing at the same class; `indices` receives, for each of the
    // tally's entries, its index here.
    void register_tally(CCensusTally const& tally, std::vector<int>& indices);

private:
    // register_cell(value, false), inline for a small class already holding cells.
    int register_value(int value) {
        std::int64_t const m = magnitude(value);
        int const idx = m < kDirect ? m_Direct[static_cast<std::size_t>(m)] : 0;
        if (idx == 0 || (m_ClassLimit != 0 && m_ClassCount > m_ClassLimit))
            return register_cell(value, false);
        Item& item = m_Entries[static_cast<std::size_t>(idx)];
        if (item.cells_in == 0 && item.cells_out == 0)
            return register_cell(value, false);
        ++m_CellCount;
        if (value < 0) {
            ++item.cells_out;
            return -idx;
        }
        ++item.cells_in;
        return idx;
    }
    // Counts `n` more cells that store `stored`, which register_cell returned for them:
    // the same as registering each, without a lookup.
    void count_more(int stored, std::uint32_t n) {
        Item& item = m_Entries[static_cast<std::size_t>(magnitude(stored))];
        m_CellCount += n;
        if (stored < 0)
            item.cells_out += static_cast<std::int32_t>(n);
        else
            item.cells_in += static_cast<std::int32_t>(n);
    }
    int add_class(std::int64_t mag);
    void count(Item& item, bool outside);

    std::vector<Item> m_Entries;
    ClassMap m_ValueMap;
    // Index by magnitude below kDirect, 0 for none yet: class values are mostly small.
    static constexpr std::int64_t kDirect = 1024;
    std::vector<int> m_Direct = std::vector<int>(kDirect, 0);
    std::uint64_t m_CellCount = 0;
    std::uint64_t m_ClassLimit = 0;
    // Entries from index 2 on with any cell, kept as cells are counted.
    std::uint64_t m_ClassCount = 0;
    // The last magnitude looked up and its index: neighbouring cells mostly share a class.
    std::int64_t m_LastMagnitude = -1;
    int m_LastIndex = 0;
};

} // namespace qtr
