/*
 * Drives the registry through its public calls: lookup by number, selection, counting by level,
 * the changed flag and the captions. SetStatus and GetStatus answer 1 when they reached a record
 * and 3 when there is none; SetStatus also answers 3 when the record failed to change, and a
 * number out of range is thrown instead. Tests that watch the change tracker install their guard
 * before making the registry, so the tracker is in place for every selection.
 */
#include "core/metrics/metrics.h"
#include "support/counting_tracker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

namespace {

using qtr::IMetrics;
using qtr_test::ScopedTracker;

// Runs f and reports whether it threw the narrow text the registry uses for bad numbers.
template <typename F> bool throws_bad_id(F f) {
    // The registry throws a plain character pointer. Its text is compared, since equal literals
    // need not share an address; another exception, or none, gives false.
    try {
        f();
    } catch (const char* text) {
        return std::strcmp(text, "Bad id or index") == 0;
    } catch (...) {
        return false;
    }
    return false;
}

enum EExpect { REACHES_AREA, NO_ENTRY, BAD_NUMBER };

struct SNumberCase {
    int number;
    EExpect expect;
};

// Numbers from 0 to 9999 are short forms with 10000 added, so 4 reaches 10004 and 9999 means
// 19999, which has no entry. Numbers from 10000 to 19999 are taken as they are. -1 and 20000 are
// the first bad numbers on either side, and 10034 is a gap inside the used range.
const SNumberCase kNumbers[] = {
    {10004, REACHES_AREA}, {4, REACHES_AREA},   {10000, NO_ENTRY}, {0, NO_ENTRY},
    {10034, NO_ENTRY},     {34, NO_ENTRY},      {10383, NO_ENTRY}, {383, NO_ENTRY},
    {19999, NO_ENTRY},     {9999, NO_ENTRY},    {-1, BAD_NUMBER},  {-5, BAD_NUMBER},
    {20000, BAD_NUMBER},   {25000, BAD_NUMBER},
};

TEST(MetricRegistry, NumberRuleAcrossOperations) {
    for (const SNumberCase& c : kNumbers) {
        SCOPED_TRACE(c.number);
        // Each case needs a new registry, as a selection left by an earlier number would upset the
        // changed flag and the count at the end.
        auto reg = qtr::Mk_Metrics();
        const IMetrics& creg = *reg;
        const int n = c.number;
        bool selected = true;
        switch (c.expect) {
        case REACHES_AREA: {
            auto rec = reg->get_ByIDX(n);
            EXPECT_TRUE(rec);
            if (!rec)
                continue;
            EXPECT_EQ(rec, reg->get_ByIDX(qtr::pAREA));
            EXPECT_EQ(rec->get_ID(), 4);
            EXPECT_EQ(reg->get_NameOf(n), L"pAREA");
            EXPECT_FALSE(creg.MustCompute(n));
            EXPECT_EQ(reg->SetStatus(n, true), 1);
            EXPECT_TRUE(reg->Changed());
            // Set to the opposite of the expected answer, so a GetStatus that writes nothing is
            // caught.
            selected = false;
            EXPECT_EQ(reg->GetStatus(n, selected), 1);
            EXPECT_TRUE(selected);
            EXPECT_TRUE(creg.MustCompute(n));
            EXPECT_TRUE(creg.MustOutput(n));
            EXPECT_TRUE(rec->MustOutput());
            break;
        }
        case NO_ENTRY:
            EXPECT_FALSE(reg->get_ByIDX(n));
            EXPECT_EQ(reg->get_NameOf(n), L"BAD_ID_VALUE");
            EXPECT_EQ(reg->SetStatus(n, true), 3);
            EXPECT_FALSE(reg->Changed());
            EXPECT_EQ(reg->GetStatus(n, selected), 3);
            // Without an entry the caller's variable must stay as it was. It is tried with true
            // and then with false, because one value alone could match a written default.
            EXPECT_TRUE(selected);
            selected = false;
            EXPECT_EQ(reg->GetStatus(n, selected), 3);
            EXPECT_FALSE(selected);
            EXPECT_FALSE(creg.MustCompute(n));
            EXPECT_FALSE(creg.MustOutput(n));
            break;
        case BAD_NUMBER:
            EXPECT_TRUE(throws_bad_id([&] { reg->get_ByIDX(n); }));
            EXPECT_TRUE(throws_bad_id([&] { reg->get_NameOf(n); }));
            EXPECT_TRUE(throws_bad_id([&] { reg->SetStatus(n, true); }));
            EXPECT_TRUE(throws_bad_id([&] { reg->GetStatus(n, selected); }));
            EXPECT_TRUE(throws_bad_id([&] { creg.MustCompute(n); }));
            EXPECT_TRUE(throws_bad_id([&] { creg.MustOutput(n); }));
            // Still true from before the calls: a bad number throws before the output is written
            // or the registry is marked as changed.
            EXPECT_TRUE(selected);
            EXPECT_FALSE(reg->Changed());
            break;
        }
        // No selection has leaked onto any other entry.
        EXPECT_EQ(reg->get_MetricCount(qtr::ML_PATCH, true), c.expect == REACHES_AREA ? 1 : 0);
    }
}

TEST(MetricRegistry, BadNumberIsNoStandardException) {
    auto reg = qtr::Mk_Metrics();
    bool caught_as_std = false;
    // The inner handler notes a standard exception, the outer one swallows the character pointer
    // so the test can go on. Callers that catch only std::exception will not catch a bad number.
    try {
        try {
            reg->SetStatus(-1, true);
        } catch (const std::exception&) {
            caught_as_std = true;
        }
    } catch (...) {
    }
    EXPECT_FALSE(caught_as_std);
}

TEST(MetricRegistry, NewRegistry) {
    auto reg = qtr::Mk_Metrics();
    EXPECT_EQ(reg->idx_bgn(), 10000);
    EXPECT_EQ(reg->idx_end(), 10383);
    EXPECT_FALSE(reg->Changed());
    // Levels 0 and 5 lie just outside the four real ones and must count as empty, not fail.
    for (int level = 0; level <= 5; ++level) {
        EXPECT_EQ(reg->get_MetricCount(level, true), 0);
        EXPECT_EQ(reg->get_MetricCount(level, false), 0);
    }
}

TEST(MetricRegistry, SetStatusRaisesChangedEvenWhenNothingChanges) {
    ScopedTracker guard;
    auto reg = qtr::Mk_Metrics();
    // Deselecting what was never selected still counts as a successful call and marks the
    // registry, but the record's status does not differ from the request, so the tracker hears
    // nothing.
    EXPECT_EQ(reg->SetStatus(qtr::pAREA, false), 1);
    EXPECT_TRUE(reg->Changed());
    EXPECT_TRUE(guard.tracker->calls.empty());
    EXPECT_FALSE(reg->MustCompute(qtr::pAREA));
}

TEST(MetricRegistry, SelectionTellsTheTrackerAndIsCountedByLevel) {
    ScopedTracker guard;
    auto reg = qtr::Mk_Metrics();
    EXPECT_EQ(reg->SetStatus(qtr::pAREA, true), 1);
    EXPECT_EQ(guard.tracker->calls.size(), 1u);
    EXPECT_EQ(reg->SetStatus(qtr::pAREA, true), 1);
    EXPECT_EQ(guard.tracker->calls.size(), 1u);

    EXPECT_EQ(reg->SetStatus(qtr::cAI, true), 1);
    EXPECT_EQ(reg->SetStatus(qtr::lAI, true), 1);
    EXPECT_EQ(reg->get_MetricCount(qtr::ML_PATCH, true), 1);
    EXPECT_EQ(reg->get_MetricCount(qtr::ML_PATCH, false), 1);
    EXPECT_EQ(reg->get_MetricCount(qtr::ML_CLASS, true), 1);
    EXPECT_EQ(reg->get_MetricCount(qtr::ML_LANDSCAPE, true), 1);
    EXPECT_EQ(reg->get_MetricCount(qtr::ML_CELL, true), 0);

    EXPECT_EQ(reg->SetStatus(qtr::pAREA, false), 1);
    // Four calls in all: pAREA on, cAI on, lAI on, pAREA off. The repeated selection of pAREA
    // added none.
    EXPECT_EQ(guard.tracker->calls.size(), 4u);
    EXPECT_EQ(reg->get_MetricCount(qtr::ML_PATCH, true), 0);
    bool selected = true;
    EXPECT_EQ(reg->GetStatus(qtr::pAREA, selected), 1);
    EXPECT_FALSE(selected);
}

TEST(MetricRegistry, FailingRecordGivesThreeAndLeavesChanged) {
    ScopedTracker guard;
    auto reg = qtr::Mk_Metrics();
    // The tracker throws inside the record's SetStatus, before the flags change. The registry
    // turns that into 3 and must not mark itself as changed for a selection that never took place.
    guard.tracker->fail = true;
    EXPECT_EQ(reg->SetStatus(qtr::pAREA, true), 3);
    EXPECT_FALSE(reg->Changed());
    EXPECT_FALSE(reg->MustCompute(qtr::pAREA));
}

TEST(MetricRegistry, RegistriesKeepIndependentSelections) {
    auto a = qtr::Mk_Metrics();
    auto b = qtr::Mk_Metrics();
    a->SetStatus(qtr::pAREA, true);
    bool selected = true;
    EXPECT_EQ(b->GetStatus(qtr::pAREA, selected), 1);
    EXPECT_FALSE(selected);
    EXPECT_FALSE(b->Changed());
    // Neither the argument nor the choice of registry matters, as the captions are shared by the
    // whole process.
    EXPECT_EQ(a->get_MetricMAP(0), b->get_MetricMAP(7));
}

TEST(MetricRegistry, ExistsByIdentifierTakesIdentifiersOnly) {
    auto reg = qtr::Mk_Metrics();
    EXPECT_TRUE(reg->exists(10004));
    // This check has no short form: 4 is unknown here although GetStatus(4) below reaches pAREA.
    // Numbers out of range give false and do not throw.
    EXPECT_FALSE(reg->exists(4));
    EXPECT_FALSE(reg->exists(10000));
    EXPECT_FALSE(reg->exists(10034));
    EXPECT_FALSE(reg->exists(-1));
    EXPECT_FALSE(reg->exists(20000));
    bool selected = true;
    EXPECT_EQ(reg->GetStatus(4, selected), 1);
    EXPECT_FALSE(selected);
}

TEST(MetricRegistry, CaptionMapIsProcessWideAndHandedOutAsCopy) {
    auto reg = qtr::Mk_Metrics();
    auto map = reg->get_MetricMAP(0);
    EXPECT_EQ(map.size(), 313u);
    EXPECT_EQ(map.at(10004), L"AREA");
    // Removes the entry from the caller's copy only; the shared map must still know it.
    map.erase(10004);
    EXPECT_EQ(qtr::get_NameGUI(10004), L"AREA");
    EXPECT_EQ(reg->get_MetricMAP(1).size(), 313u);

    // Caption lookup takes full identifiers only, so even 4 is refused, and 25000 and -1 give the
    // same text instead of throwing.
    for (int n : {4, 10034, 25000, -1, 10000})
        EXPECT_EQ(qtr::get_NameGUI(n), L"BAD_ID_VALUE") << n;
    // The captions must outlive the registry that filled them in.
    reg.reset();
    EXPECT_EQ(qtr::get_NameGUI(10382), L"KCWEDI");
}

TEST(MetricRegistry, IdentifierListIsHandedOutByConstReference) {
    static_assert(
        std::is_same<decltype(std::declval<IMetrics&>().get_IDS()), const std::vector<int>&>::value,
        "identifier list is not copied");
    auto reg = qtr::Mk_Metrics();
    // Equal addresses show that both calls refer to one stored list.
    EXPECT_EQ(&reg->get_IDS(), &reg->get_IDS());
    EXPECT_EQ(reg->get_IDS().size(), 313u);
}

} // namespace
