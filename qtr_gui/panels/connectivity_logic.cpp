/*
 * Translates between the model's separate on/off options and the single choice a radio group can
 * show. The show functions read the options and return one value; store_ProbabilitySource goes the
 * other way.
 */
#include "qtr_gui/panels/connectivity_logic.h"

#include "core/model/model_cat.h"
#include "core/model/model_ids.h"

namespace qtr {

namespace {

bool option_On(IModel_CAT& model, int id) {
    // Starts as false, so an id for which GetOptionStatus leaves the variable alone counts as off.
    bool on = false;
    model.GetOptionStatus(id, on);
    return on;
}

} // namespace

enumSourceShown show_ProbabilitySource(IModel_CAT& model) {
    enumSourceShown shown = enumSourceShown::NOTHING_ON;
    if (option_On(model, xUSE_SOURCE_PROBABILITY_TABLE))
        shown = enumSourceShown::TABLE;
    // Plain ifs rather than else-ifs make later options override earlier ones: with table and grid
    // both on, the result is GRID.
    if (option_On(model, xUSE_SOURCE_PROBABILITY_GRID))
        shown = enumSourceShown::GRID;
    if (option_On(model, xUSE_SOURCE_PROBABILITY_NONE))
        shown = enumSourceShown::NONE;
    if (shown == enumSourceShown::NOTHING_ON) {
        // A refresh can therefore change the model, and NOTHING_ON is never returned from here.
        model.SetOptionStatus(xUSE_SOURCE_PROBABILITY_NONE, true);
        shown = enumSourceShown::NONE;
    }
    return shown;
}

void store_ProbabilitySource(IModel_CAT& model, bool table, bool grid, bool none) {
    model.SetOptionStatus(xUSE_SOURCE_PROBABILITY_TABLE, table);
    model.SetOptionStatus(xUSE_SOURCE_PROBABILITY_GRID, grid);
    model.SetOptionStatus(xUSE_SOURCE_PROBABILITY_NONE, none);
}

enumSourceShown show_ResistanceSource(IModel_CAT& model) {
    enumSourceShown shown = enumSourceShown::NOTHING_ON;
    if (option_On(model, xUSE_RESISTANCE_TABLE))
        shown = enumSourceShown::TABLE;
    if (option_On(model, xUSE_RESISTANCE_GRID))
        shown = enumSourceShown::GRID;
    return shown;
}

} // namespace qtr
