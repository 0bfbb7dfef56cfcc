#pragma once

namespace qtr {

class IModel_CAT;

// The radio left on by a refresh of a source group.
enum class enumSourceShown { TABLE, GRID, NONE, NOTHING_ON };

// The probability radios as a refresh sets them: in the order table, grid, none, so that
// the last option on wins. With none of the three on, "no source probabilities" is stored
// on first (the other two are not written).
enumSourceShown show_ProbabilitySource(IModel_CAT& model);

// Stores the three probability options from the radios' states.
void store_ProbabilitySource(IModel_CAT& model, bool table, bool grid, bool none);

// The resistance radios as a refresh sets them; NOTHING_ON when neither option is on.
// Nothing is stored: the analysis-parameters page owns the resistance choice.
enumSourceShown show_ResistanceSource(IModel_CAT& model);

} // namespace qtr
