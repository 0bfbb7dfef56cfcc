/*
 * Treats a single metric record as a small state machine and checks it against a table of state,
 * call and resulting state. SetStatus(on, output) switches `selected` when output is true and
 * `requested` when it is false, and the status is on while either of them is. The record has no
 * getter for `requested`, so the helpers put it into a state by calls and recover that flag from
 * its answers.
 */
#include "core/metrics/parameter_metric.h"
#include "support/counting_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qtr::CParameter_Metric;
using qtr_test::ScopedTracker;

struct SFlags {
    bool status, selected, requested;
};

bool operator==(const SFlags& a, const SFlags& b) {
    return a.status == b.status && a.selected == b.selected && a.requested == b.requested;
}

// The letters give status, selected and requested in that order. Only these four combinations
// occur, because status is on exactly when one of the other two is.
const SFlags FFF{false, false, false};
const SFlags TTF{true, true, false};
const SFlags TFT{true, false, true};
const SFlags TTT{true, true, true};

// The record shows `requested` only through its answers: status without selection, or
// status surviving the loss of selection. Drive it into a state from new, then read back.
void drive_to(CParameter_Metric& m, const SFlags& s) {
    // Only ever switches flags on, so the record must be new. For TTT both calls run: FFF becomes
    // TTF, then TTT.
    if (s.selected)
        m.SetStatus(true, true);
    if (s.requested)
        m.SetStatus(true, false);
}

SFlags flags_of(const CParameter_Metric& m) {
    bool status = false, selected = false;
    m.GetStatus(status, selected);
    bool requested = false;
    // With the status off neither of the other flags can be on, so no probe is needed.
    if (status) {
        // Probe on a copy: dropping the selection leaves the status on only when requested.
        CParameter_Metric probe = m;
        // From TTT this leaves TFT, which must still be computed; from TTF it leaves FFF. Going
        // from on to off also tells the tracker, which callers that count calls have to allow for.
        probe.SetStatus(false, true);
        requested = probe.MustCompute();
    }
    return {status, selected, requested};
}

enum EOutput { OUT_TRUE, OUT_FALSE, OUT_EITHER };

// `told` follows from `on` differing from the status before the call, not from the outcome: TTF
// switched off with output false stays TTF, yet the tracker is told.
struct STransition {
    SFlags before;
    bool on;
    EOutput output;
    SFlags after;
    bool told;
};

const STransition kTransitions[] = {
    {FFF, true, OUT_TRUE, TTF, true},     {FFF, true, OUT_FALSE, TFT, true},
    {FFF, false, OUT_EITHER, FFF, false}, {TTF, true, OUT_TRUE, TTF, false},
    {TTF, true, OUT_FALSE, TTT, false},   {TTF, false, OUT_TRUE, FFF, true},
    {TTF, false, OUT_FALSE, TTF, true},   {TFT, true, OUT_TRUE, TTT, false},
    {TFT, true, OUT_FALSE, TFT, false},   {TFT, false, OUT_TRUE, TFT, true},
    {TFT, false, OUT_FALSE, FFF, true},   {TTT, true, OUT_EITHER, TTT, false},
    {TTT, false, OUT_TRUE, TFT, true},    {TTT, false, OUT_FALSE, TTF, true},
};

CParameter_Metric make_record() {
    return CParameter_Metric(4, qtr::ML_PATCH, L"pAREA", L"AREA", {}, true);
}

TEST(ParameterMetric, TransitionsTellTheTrackerOnlyWhenOnDiffersAndBeforeChanging) {
    for (const STransition& t : kTransitions) {
        std::vector<bool> outputs;
        // Both conditions hold for OUT_EITHER, so such a row runs once with each value.
        if (t.output != OUT_FALSE)
            outputs.push_back(true);
        if (t.output != OUT_TRUE)
            outputs.push_back(false);
        for (bool output : outputs) {
            SCOPED_TRACE("before " + std::to_string(t.before.status) +
                         std::to_string(t.before.selected) + std::to_string(t.before.requested) +
                         " on " + std::to_string(t.on) + " output " + std::to_string(output));
            ScopedTracker guard;
            CParameter_Metric m = make_record();
            drive_to(m, t.before);
            // Checks the starting state by itself, so a fault in getting there is not taken for a
            // fault in the transition.
            const bool driven = flags_of(m) == t.before;
            EXPECT_TRUE(driven);
            if (!driven)
                continue;
            // Driving the record and probing it have already told the tracker; only the call under
            // test may count.
            guard.tracker->calls.clear();
            // The flags the record shows while it tells the tracker.
            std::vector<SFlags> seen;
            // Runs inside SetStatus and reads the record at that moment, which is how the order of
            // telling and changing becomes visible.
            guard.tracker->on_Modified = [&](bool) {
                SFlags f{};
                m.GetStatus(f.status, f.selected);
                seen.push_back(f);
            };

            m.SetStatus(t.on, output);
            const auto calls = guard.tracker->calls; // before the probe in flags_of adds more
            // The hook refers to the locals m and seen and would run again for the probe in
            // flags_of, so it is taken off first.
            guard.tracker->on_Modified = nullptr;

            EXPECT_TRUE(flags_of(m) == t.after);
            EXPECT_EQ(calls.size(), t.told ? 1u : 0u);
            if (t.told && calls.size() == 1) {
                // The tracker is given true also when a metric is switched off. The flags seen are
                // the old ones: for TTT switched off with output true, selected still reads true
                // here and false afterwards.
                EXPECT_TRUE(calls[0]);
                EXPECT_EQ(seen[0].status, t.before.status);
                EXPECT_EQ(seen[0].selected, t.before.selected);
            }
        }
    }
}

TEST(ParameterMetric, AnswersInEveryState) {
    struct SCase {
        SFlags state;
        bool compute, output, selected;
    };
    // TFT is the telling row: a metric that is only requested must be computed but not written
    // out.
    const SCase cases[] = {
        {FFF, false, false, false},
        {TTF, true, true, true},
        {TFT, true, false, false},
        {TTT, true, true, true},
    };
    for (const SCase& c : cases) {
        CParameter_Metric m = make_record();
        drive_to(m, c.state);
        // Both start as the opposite of the expected values, so a GetStatus that leaves one
        // unwritten fails.
        bool status = !c.compute, selected = !c.selected;
        m.GetStatus(status, selected);
        EXPECT_EQ(m.get_Status(), c.compute);
        EXPECT_EQ(m.MustCompute(), c.compute);
        EXPECT_EQ(m.MustOutput(), c.output);
        EXPECT_EQ(status, c.compute);
        EXPECT_EQ(selected, c.selected);
    }
}

TEST(ParameterMetric, ThrowingTrackerLeavesTheRecordUnchanged) {
    ScopedTracker guard;
    CParameter_Metric m = make_record();
    guard.tracker->fail = true;
    EXPECT_THROW(m.SetStatus(true, true), std::runtime_error);
    guard.tracker->fail = false;
    EXPECT_TRUE(flags_of(m) == FFF);

    guard.tracker->fail = false;
    m.SetStatus(true, true);
    guard.tracker->fail = true;
    EXPECT_THROW(m.SetStatus(false, true), std::runtime_error);
    // Must be off before flags_of, whose probe switches a copy off and would itself meet the
    // throwing tracker.
    guard.tracker->fail = false;
    EXPECT_TRUE(flags_of(m) == TTF);
}

TEST(ParameterMetric, NoOpTrackerChangesFlagsTheSameWay) {
    // Outside a guard the process-wide no-op tracker is in place.
    CParameter_Metric m = make_record();
    // Goes from FFF to TFT, then TTT, and back to TFT once the selection is dropped.
    m.SetStatus(true, false);
    m.SetStatus(true, true);
    m.SetStatus(false, true);
    EXPECT_TRUE(flags_of(m) == TFT);
}

TEST(ParameterMetric, KeepsWhatItWasMadeWith) {
    auto m = qtr::Mk_Parameter_Metric(382, qtr::ML_CELL, L"xKCWEDI", L"KCWEDI", {10049}, false);
    EXPECT_EQ(m->get_ID(), 382);
    EXPECT_EQ(m->get_Level(), qtr::ML_CELL);
    EXPECT_EQ(m->get_Name(), L"xKCWEDI");
    EXPECT_EQ(m->get_Caption(), L"KCWEDI");
    EXPECT_FALSE(m->does_MWA());
    std::wstring name = m->get_Name();
    name[0] = L'c';
    EXPECT_EQ(m->get_Name(), L"xKCWEDI");

    // Number 0 and empty names are accepted as given, and such a record can still be selected.
    auto empty = qtr::Mk_Parameter_Metric(0, qtr::ML_PATCH, L"", L"", {}, true);
    EXPECT_EQ(empty->get_Name(), L"");
    EXPECT_EQ(empty->get_Caption(), L"");
    empty->SetStatus(true, true);
    EXPECT_TRUE(empty->MustOutput());
}

} // namespace
