/*
 * Checks the class descriptors and the distribution that combines them with a census. The census
 * supplies the cell counts by index, the descriptor table supplies name, ID and background flag
 * for the same index, and the distro answers questions about single stored cells and gives totals
 * with and without background classes. A small in-memory table stands in for the real one, and a
 * shared landscape provides known counts.
 */
#include "core/services/census.h"
#include "core/services/class_descriptor.h"
#include "core/services/class_distro.h"
#include "core/tables/table_class_descriptors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Being background and being the standard background are separate flags: the first comes from the
// factory's last argument, the second starts false and has its own setter. ID and index have to
// survive every change made here.
TEST(ClassDescriptor, StartsEnabledAndNotStandardBackground) {
    auto d = qtr::Mk_ClassDescriptor(7, 3, L"Forest", true);
    EXPECT_EQ(d->get_ID(), 7);
    EXPECT_EQ(d->get_IDX(), 3);
    EXPECT_STREQ(d->get_Name(), L"Forest");
    EXPECT_TRUE(d->is_Enabled());
    EXPECT_TRUE(d->is_Background());
    EXPECT_FALSE(d->is_BackgroundSTD());
    d->set_BackgroundSTD(true);
    EXPECT_TRUE(d->is_BackgroundSTD());
    d->set_Name(L"");
    EXPECT_STREQ(d->get_Name(), L"");
    d->set_Enabled(false);
    d->set_Background(false);
    EXPECT_FALSE(d->is_Enabled());
    EXPECT_FALSE(d->is_Background());
    EXPECT_EQ(d->get_ID(), 7);
    EXPECT_EQ(d->get_IDX(), 3);
    EXPECT_TRUE(qtr::Mk_ClassDescriptor(1, 4, L"x", false)->is_Enabled());
}

// A descriptor table over a census with the defaults the real table generates.
class FakeTable : public qtr::ITable_ClassDescriptors {
public:
    // The table is a snapshot: its size is taken from the census at this moment, so classes must
    // be registered before it is built. Filling starts at the background entry, which leaves slots
    // 0 and 1 null.
    explicit FakeTable(qtr::ICensus const& census) : m_Slots(census.idx_end()) {
        for (int i = census.idx_bgn(false); i < census.idx_end(); ++i) {
            // The class value serves as ID and as part of the name, and entry 2 alone starts as
            // background. For value 1 at index 4 this gives ID 1 and name cls_1.
            int const v = census[i].class_value;
            m_Slots[i] = qtr::Mk_ClassDescriptor(v, i, L"cls_" + std::to_wstring(v), i == 2);
        }
    }
    std::shared_ptr<qtr::IClassDescriptor> operator[](int idx) override { return by_idx(idx); }
    // Stored cells are negative outside the landscape, so the sign is dropped before the slot is
    // read.
    std::shared_ptr<qtr::IClassDescriptor> by_idx(int idx) override {
        return m_Slots[std::abs(idx)];
    }
    std::shared_ptr<qtr::IClassDescriptor> by_id(int) override { return nullptr; }
    int idx_bgn() const override { return 2; }
    int idx_end() const override { return static_cast<int>(m_Slots.size()); }
    int SaveTXT(std::wstring) override { return 10; }
    int LoadTXT(std::wstring) override { return 10; }
    int LoadDB() override { return 10; }
    int SaveDB() override { return 10; }
    wchar_t const* GetLastPath() override { return L""; }
    void SetLastPath(std::wstring) override {}
    std::vector<std::shared_ptr<qtr::IClassDescriptor>> get_SortedDescriptors() override {
        return {};
    }
    int get_EnabledClassCount() override { return 0; }
    std::vector<int> get_BackgroundClasses() override { return {}; }

private:
    // Indexed by census index, not by class ID.
    std::vector<std::shared_ptr<qtr::IClassDescriptor>> m_Slots;
};

// Background 999 with 10 inside cells, class 3 (index 3) with 40, class 1 (index 4) with 50,
// plus cells outside and no-data cells that never count.
struct Landscape {
    Landscape() : census(std::make_shared<qtr::CCensus>(0, 9999, 999)) {
        // Registers n cells of one value. The order of the calls below fixes the indices: class 3
        // gets index 3 and class 1 gets index 4, so for class 1 a mix-up of ID and index shows.
        auto add = [&](int value, int n) {
            for (int i = 0; i < n; ++i)
                census->register_cell(value, false);
        };
        add(999, 10);
        add(3, 40);
        add(1, 50);
        add(-3, 7);
        add(-999, 4);
        // Built last, when the census already has all its entries.
        table = std::make_shared<FakeTable>(*census);
    }
    std::shared_ptr<qtr::ICensus> census;
    std::shared_ptr<FakeTable> table;
};

TEST(ClassDistro, CountsWithAndWithoutBackgroundClasses) {
    // The inside cells are 10 + 40 + 50 = 100. By default the background's 10 drop out, leaving
    // 90; with class 1 as background its 50 go too, leaving 40. With no class flagged as
    // background, both sets of totals agree. The 7 and 4 outside cells appear in none of them.
    const struct {
        const char* name;
        int background_index; // made background (0: none), or -2 to clear the background
        double classes_yes, classes_not, cells_yes, cells_not;
    } cases[] = {
        {"defaults", 0, 3, 2, 100, 90},
        {"class 1 declared background", 4, 3, 1, 100, 40},
        {"background flag of 999 cleared", -2, 3, 3, 100, 100},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Landscape l;
        // The flags are set before the distro is made, so these cases do not depend on whether its
        // totals follow a later change.
        if (c.background_index > 0)
            (*l.table)[c.background_index]->set_Background(true);
        if (c.background_index == -2)
            (*l.table)[2]->set_Background(false);
        auto d = qtr::Mk_ClassDISTRO(l.census, l.table);
        EXPECT_EQ(d->get_ClassCountBG_YES(), c.classes_yes);
        EXPECT_EQ(d->get_ClassCountBG_NOT(), c.classes_not);
        EXPECT_EQ(d->get_CellCountBG_YES(), c.cells_yes);
        EXPECT_EQ(d->get_CellCountBG_NOT(), c.cells_not);
        EXPECT_EQ(d->idx_bgn(), 2);
        EXPECT_EQ(d->idx_end(), 5);
        EXPECT_FALSE(d->is_Class(2)); // whatever the background flag says
    }
}

TEST(ClassDistro, OnlyTheBackgroundEntry) {
    auto census = std::make_shared<qtr::CCensus>(0, 9999, 999);
    auto d = qtr::Mk_ClassDISTRO(census, std::make_shared<FakeTable>(*census));
    // The background entry counts as a class here although no cell was registered, whereas the
    // census's own class_count leaves out entries without cells.
    EXPECT_EQ(d->get_ClassCountBG_YES(), 1);
    EXPECT_EQ(d->get_ClassCountBG_NOT(), 0);
    EXPECT_EQ(d->get_CellCountBG_NOT(), 0);
}

TEST(ClassDistro, CellTests) {
    Landscape l;
    auto d = qtr::Mk_ClassDISTRO(l.census, l.table);
    // The sign decides between inside and outside, and the magnitude decides the rest. Index 1 is
    // no-data and counts as outside under either sign, 0 belongs to no group, and -3 is still a
    // class cell although it lies outside.
    const struct {
        int v;
        bool inside, outside, no_data, is_class;
    } cases[] = {
        {0, false, false, false, false}, {1, false, true, true, false},
        {-1, false, true, true, false},  {2, true, false, false, false},
        {-2, false, true, false, false}, {3, true, false, false, true},
        {-3, false, true, false, true},  {4, true, false, false, true},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(d->is_Inside(c.v), c.inside) << c.v;
        EXPECT_EQ(d->is_Outside(c.v), c.outside) << c.v;
        EXPECT_EQ(d->is_NoData(c.v), c.no_data) << c.v;
        EXPECT_EQ(d->is_Class(c.v), c.is_class) << c.v;
    }
    EXPECT_TRUE(d->is_Background(-2));
    EXPECT_FALSE(d->is_Background(3));
    // Index 4 holds class value 1, so the ID is 1 for either sign of the index.
    EXPECT_EQ(d->get_ClassID(-4), 1);
    EXPECT_EQ(d->get_ClassID(4), 1);
    EXPECT_EQ(d->get_ClassName(-4), L"cls_1");
    (*l.table)[3]->set_Background(true);
    EXPECT_FALSE(d->is_Class(-3));
    EXPECT_TRUE(d->is_Background(3));
}

} // namespace
