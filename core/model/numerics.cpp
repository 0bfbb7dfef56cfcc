/*
 * Keeps numeric settings in a table of records, where an identifier minus 30000 is the slot. The
 * constructor fills the table from a static list, and find() then turns an identifier into a
 * record for the setters, getters and limit queries. Values are held as doubles, so integer writes
 * widen and forward to the double overload, while integer reads narrow through numeric_to_int.
 * Limits are reported and can be tested, but storing a value does not enforce them.
 */
#include "core/model/numerics.h"

#include "core/model/model_ids.h"
#include "core/model/parameter_records.h"
#include "core/services/status.h"

#include <boost/numeric/conversion/cast.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace qtr {

namespace {

constexpr int kBase = 30000;
// Must exceed the largest identifier offset in the list below, because Prepare indexes the slots
// without a range check.
constexpr int kSlots = 48;

struct NumericDef {
    int id;
    const wchar_t* name;
    double value, lower, upper;
};

// Stringizing keeps the identifier's spelling as the display name, and the empty wide literal in
// front makes the joined text wide.
#define QTR_NUM(id, value, lower, upper)                                                           \
    { id, L"" #id, value, lower, upper }

// Columns are identifier, start value, lower and upper limit. A start value may lie outside its
// limits: pclSEARCH_RADIUS starts at -1 with limits 30 to 3000, so IsValid rejects -1 although it
// is what GetValue returns at first. Row order becomes the order of get_IDS, as nothing sorts it
// later.
const NumericDef kNumerics[] = {
    QTR_NUM(clBGND_PART_EDGE_VAL, 0, 0, 100),
    QTR_NUM(pclSEARCH_RADIUS, -1, 30, 3000),
    QTR_NUM(pclEDGE_DEPTH_FIXED_VAL, -1, 30, 1000),
    QTR_NUM(clTHRESHOLD_DISTANCE, -1, 30, 1000),
    QTR_NUM(lMAX_CLASS_NUMBER, -1, 1, 1000),
    QTR_NUM(NEIGHBORHOOD_RULE, 8, 4, 8),
    QTR_NUM(KERNEL_SHAPE, 0, 0, 2),
    QTR_NUM(KERNEL_SQUARE_SIDE, 100, 1, 1000),
    QTR_NUM(KERNEL_CIRCLE_RADIUS, 100, 1, 1000),
    QTR_NUM(KERNEL_HEXAGON_RADIUS, 100, 1, 1000),
    QTR_NUM(ANALYSIS_TYPE, 1, 1, 10),
    QTR_NUM(KERNEL_SHAPE_XMWA, 0, 0, 2),
    QTR_NUM(KERNEL_SHAPE_RNOV, 0, 0, 2),
    QTR_NUM(KERNEL_SHAPE_RWOV, 0, 0, 2),
    QTR_NUM(TILE_SIZE_XUNI, 100, 1, 1000),
    QTR_NUM(BORDER_PERCENT_XUNI, 0, 0, 99),
    QTR_NUM(KERNEL_SQUARE_SIDE_XMWA, 100, 1, 1000),
    QTR_NUM(KERNEL_CIRCLE_RADIUS_XMWA, 100, 1, 1000),
    QTR_NUM(KERNEL_HEXAGON_RADIUS_XMWA, 100, 1, 1000),
    QTR_NUM(KERNEL_SQUARE_SIDE_RNOV, 100, 1, 1000),
    QTR_NUM(KERNEL_CIRCLE_RADIUS_RNOV, 100, 1, 1000),
    QTR_NUM(KERNEL_HEXAGON_RADIUS_RNOV, 100, 1, 1000),
    QTR_NUM(KERNEL_SQUARE_SIDE_RWOV, 100, 1, 1000),
    QTR_NUM(KERNEL_CIRCLE_RADIUS_RWOV, 100, 1, 1000),
    QTR_NUM(KERNEL_HEXAGON_RADIUS_RWOV, 100, 1, 1000),
    QTR_NUM(SAMPLE_COUNT_RNOV, 100, 0, 0),
    QTR_NUM(SAMPLE_COUNT_RWOV, 100, 0, 0),
    QTR_NUM(KERNEL_CIRCLE_RADIUS_PUPP, 100, 1, 1000),
    QTR_NUM(KERNEL_HEXAGON_RADIUS_PUPP, 100, 1, 1000),
    QTR_NUM(KERNEL_SQUARE_SIDE_PUPP, 100, 1, 1000),
    QTR_NUM(BORDER_PERCENT_PUPP, 0, 0, 99),
    QTR_NUM(BORDER_PERCENT_XMWA, 0, 0, 99),
    QTR_NUM(BORDER_PERCENT_RWOV, 0, 0, 99),
    QTR_NUM(BORDER_PERCENT_RNOV, 0, 0, 99),
    QTR_NUM(KERNEL_SHAPE_PUPP, 0, 0, 2),
    QTR_NUM(UNIPOINTS_PERCENTAGE, 0, 0, 100),
    QTR_NUM(UNIPOINTS_BANDWIDTH, 0, 0, 1000),
    QTR_NUM(UNIPOINTS_CELL_DISTANCE, 0, 0, 0),
    QTR_NUM(XMWKW_BANDWIDTH, 0, 0, 0),
    QTR_NUM(XMWKW_KERNEL_SHAPE, 100, 0, 0),
    QTR_NUM(UNIPOINTS_KERNEL_FUNCTION, 0, 0, 0),
    QTR_NUM(UNIPOINTS_INTENSITY_TYPE, 1, 0, 100),
    QTR_NUM(UNIPOINTS_KERNEL_TYPE, 0, 0, 0),
};

#undef QTR_NUM

[[noreturn]] void bad_id(int id) {
    throw std::runtime_error("Bad numeric property id: " + std::to_string(id));
}

} // namespace

// NaN has to be caught first: it fails both range comparisons and would reach the cast, which is
// undefined for it. Examples: -2.9 gives -2, and 3e9 gives 2147483647.
int numeric_to_int(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(value); // truncates toward zero
}

CNumerics::CNumerics() {
    Prepare();
}

// Meant to run once, from the constructor, since a second run would append every identifier to
// m_IDS again. The 43 rows leave some of the 48 slots as null pointers, which the lookups treat as
// unknown.
void CNumerics::Prepare() {
    m_Slots.resize(kSlots);
    for (const auto& d : kNumerics) {
        m_Slots[d.id - kBase] =
            std::make_shared<CParameter_Numeric>(d.name, d.value, d.lower, d.upper);
        m_IDS.push_back(d.id);
    }
}

// Gives null both for a number outside the table and for an unused slot, so callers need one test
// only. Identifier 30005 reads slot 5. The record stays owned by m_Slots.
CParameter_Numeric* CNumerics::find(int id) const {
    const long slot = static_cast<long>(id) - kBase;
    if (slot < 0 || slot >= static_cast<long>(m_Slots.size()))
        return nullptr;
    return m_Slots[slot].get();
}

int CNumerics::SetValue(int id, int value) {
    // The cast selects the double overload; without it this function would call itself.
    return SetValue(id, static_cast<double>(value));
}

// The value is stored even when it lies outside the limits, so callers who care ask IsValid first.
int CNumerics::SetValue(int id, double value) {
    CParameter_Numeric* p = find(id);
    if (!p)
        return STATUS_FAILED;
    try {
        p->SetValue(value);
    } catch (...) {
        // Separates a store that threw, for instance in the change tracker, from an unknown
        // identifier.
        return 5;
    }
    return STATUS_OK;
}

// On an unknown identifier the output argument is left untouched.
int CNumerics::GetValue(int id, int& out) {
    CParameter_Numeric* p = find(id);
    if (!p)
        return STATUS_FAILED;
    out = numeric_to_int(p->m_Value);
    return STATUS_OK;
}

int CNumerics::GetValue(int id, double& out) {
    CParameter_Numeric* p = find(id);
    if (!p)
        return STATUS_FAILED;
    out = p->m_Value;
    return STATUS_OK;
}

// Any status but STATUS_OK ends in the exception, so a failed store (5) also arrives as a
// runtime_error carrying the identifier.
void CNumerics::set_ValueINT32(int id, int value) {
    if (static_cast<INumerics*>(this)->SetValue(id, value) != STATUS_OK)
        bad_id(id);
}

void CNumerics::set_ValueDBL64(int id, double value) {
    if (static_cast<INumerics*>(this)->SetValue(id, value) != STATUS_OK)
        bad_id(id);
}

int CNumerics::get_ValueINT32(int id) {
    int v = 0;
    if (static_cast<INumerics*>(this)->GetValue(id, v) != STATUS_OK)
        bad_id(id);
    return v;
}

double CNumerics::get_ValueDBL64(int id) {
    double v = 0.0;
    if (static_cast<INumerics*>(this)->GetValue(id, v) != STATUS_OK)
        bad_id(id);
    return v;
}

int CNumerics::GetLimits(int id, int& lower, int& upper) {
    CParameter_Numeric* p = find(id);
    if (!p)
        return STATUS_FAILED;
    // Unlike numeric_to_int, numeric_cast throws when a limit does not fit an int. The limits
    // listed above stay between 0 and 3000, so they convert.
    lower = boost::numeric_cast<int>(p->m_Lower);
    upper = boost::numeric_cast<int>(p->m_Upper);
    return STATUS_OK;
}

int CNumerics::GetLimits(int id, double& lower, double& upper) {
    CParameter_Numeric* p = find(id);
    if (!p)
        return STATUS_FAILED;
    lower = p->m_Lower;
    upper = p->m_Upper;
    return STATUS_OK;
}

int CNumerics::IsValid(int id, const int& value, bool& valid) {
    return IsValid(id, static_cast<double>(value), valid);
}

// Both ends are inclusive and fractions are allowed: NEIGHBORHOOD_RULE, with limits 4 to 8,
// accepts 4, 6.5 and 8.
int CNumerics::IsValid(int id, const double& value, bool& valid) {
    CParameter_Numeric* p = find(id);
    if (!p)
        return STATUS_FAILED;
    valid = p->m_Lower <= value && value <= p->m_Upper; // false for NaN
    return STATUS_OK;
}

std::wstring CNumerics::get_NameOf(int x) {
    const long slot = name_slot(x, kBase);
    // name_slot never returns a negative number, so only the upper end needs a test. Both 30005
    // and 5 read slot 5, while 9999 passes name_slot but lies beyond the 48 slots.
    if (slot >= static_cast<long>(m_Slots.size()) || !m_Slots[slot])
        return L"BAD_ID_VALUE";
    return m_Slots[slot]->m_Name;
}

std::shared_ptr<INumerics> Mk_Numerics() {
    return std::make_shared<CNumerics>();
}

} // namespace qtr
