/*
 * Turns model parameters into the sentences the pages show, and carries an edit from a dialog into
 * the model. The real-valued rows hand their settings to the shared value_edit routines, while the
 * edge share and the maximum number of classes read, edit and store an integer here. Every row
 * writes to the model before it tells anybody, either an owner through Data_Show or the page
 * through a callback, so whoever refreshes reads the new value.
 */
#include "qtr_gui/panels/parameter_rows.h"

#include "qtr_gui/dialogs/dlg_background_proportion.h"
#include "qtr_gui/dialogs/dlg_change_value.h"

#include <wx/msgdlg.h>

#include <climits>

namespace qtr {

namespace {

// The search radius and the threshold through the pages' one routine.
SValueEdit value_edit(CRealValueRow const& row, IUpdateableWND* owner) {
    SValueEdit edit;
    edit.parameter = row.parameter;
    edit.title = row.title;
    edit.error_text = row.error;
    edit.negative = enumNegativePreset::EMPTY;
    // The lambda copies the code and the raw owner pointer, so it does not depend on the row
    // object, but the owner must still exist when it runs. The stored value is ignored because a
    // refreshed page asks the model again.
    edit.on_stored = [owner, code = row.code](double) {
        if (owner)
            owner->Data_Show(nullptr, code);
    };
    return edit;
}

} // namespace

wxString CRealValueRow::sentence(IModel_CAT& model) const {
    double const value = model.get_DoubleProperty(parameter, 5);
    // Only values below zero count as unset; a radius of 0 still reads "Search radius is 0.00."
    if (value < 0)
        return unknown;
    return wxString::Format(sentence_format, value);
}

wxString CRealValueRow::preset(double value) {
    return value_edit_preset(value, enumNegativePreset::EMPTY);
}

enumValueEditOutcome CRealValueRow::apply(IModel_CAT& model, IUpdateableWND* owner, double before,
                                          wxString const& entry) const {
    return value_edit_apply(model, value_edit(*this, owner), before, entry);
}

void CRealValueRow::edit(wxWindow* page, IModel_CAT& model, IUpdateableWND* owner) const {
    edit_property_value(page, model, value_edit(*this, owner));
}

wxString CEdgeShareRow::sentence(IModel_CAT& model) {
    int const share = model.get_IntegerProperty(clBGND_PART_EDGE_VAL, 5);
    // The two ends of the range get wording of their own; a share of 37 falls through to "Count
    // only 37% ...", where the doubled percent sign prints one.
    if (share == 0)
        return "Do not count any background / boundary interface as edge.";
    if (share == 100)
        return "Count all background / boundary interface as edge.";
    return wxString::Format("Count only %d%% background / boundary interface as edge.", share);
}

void CEdgeShareRow::apply(IModel_CAT& model, IUpdateableWND* owner, int share) {
    model.set_IntegerProperty(clBGND_PART_EDGE_VAL, share);
    if (owner)
        owner->Data_Show(nullptr, code);
}

void CEdgeShareRow::edit(wxWindow* page, IModel_CAT& model, IUpdateableWND* owner) {
    CDLG_BackgroundProportion dialog(page);
    dialog.set_Proportion(model.get_IntegerProperty(clBGND_PART_EDGE_VAL, 5));
    if (dialog.ShowModal() != wxID_OK)
        return;
    apply(model, owner, dialog.get_Proportion());
}

wxString CMaxClassRow::sentence(IModel_CAT& model) {
    int const value = model.get_IntegerProperty(lMAX_CLASS_NUMBER, 5);
    if (value < 0)
        return "The maximum number of classes is unknown.";
    return wxString::Format("The maximum number of classes is %d.", value);
}

wxString CMaxClassRow::preset(int value) {
    if (value < 0)
        return wxString();
    return wxString::Format("%d", value);
}

enumValueEditOutcome CMaxClassRow::apply(IModel_CAT& model,
                                         std::function<void()> const& refresh_page, long before,
                                         wxString const& entry) {
    // ToCLong succeeds only when the whole text is a base-10 number, so an empty entry or "12x" is
    // a bad entry and leaves the model untouched.
    long value = 0;
    // A number beyond the model's int would be stored as another number.
    if (!entry.ToCLong(&value, 10) || value < INT_MIN || value > INT_MAX)
        return enumValueEditOutcome::BAD_ENTRY;
    // Numbers are compared, not texts: with 7 before, the entry "007" is unchanged and neither
    // stores nor refreshes.
    if (value == before)
        return enumValueEditOutcome::UNCHANGED;
    model.set_IntegerProperty(lMAX_CLASS_NUMBER, static_cast<int>(value));
    if (refresh_page)
        refresh_page();
    return enumValueEditOutcome::STORED;
}

void CMaxClassRow::edit(wxWindow* page, IModel_CAT& model,
                        std::function<void()> const& refresh_page) {
    CDLG_ChangeValue editor(page);
    int const before = model.get_IntegerProperty(lMAX_CLASS_NUMBER, 5);
    editor.SetTitle(title);
    editor.m_Value = preset(before);
    if (editor.ShowModal() != wxID_OK)
        return;
    // Cancelling has already returned, and an unchanged value passes silently; only a bad entry
    // brings up the message box.
    if (apply(model, refresh_page, before, editor.m_Value) == enumValueEditOutcome::BAD_ENTRY)
        wxMessageBox(error, wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
}

} // namespace qtr
