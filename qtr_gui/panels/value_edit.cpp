/*
 * Lets the user edit one model parameter in a dialog. The stored value is read once, turned into
 * the preset text, and later compared with the parsed answer to decide whether to write. Parsing
 * and storing stay apart from the dialog, so they can run without a window.
 */
#include "qtr_gui/panels/value_edit.h"

#include "core/model/model_cat.h"
#include "qtr_gui/dialogs/dlg_change_value.h"

#include <wx/msgdlg.h>

namespace qtr {

wxString value_edit_preset(double stored, enumNegativePreset negative) {
    // The negated test also catches a value that is not a number, which "stored < 0.0" would let
    // through.
    if (negative == enumNegativePreset::EMPTY && !(stored >= 0.0))
        return wxString();
    return wxString::FromCDouble(stored, 2);
}

bool value_edit_parse(wxString const& text, double& value) {
    return text.ToCDouble(&value);
}

enumValueEditOutcome value_edit_apply(IModel_CAT& model, SValueEdit const& edit, double before,
                                      wxString const& text) {
    double value = 0.0;
    if (!value_edit_parse(text, value))
        return enumValueEditOutcome::BAD_ENTRY;
    if (value == before)
        return enumValueEditOutcome::UNCHANGED;
    model.set_DoubleProperty(edit.parameter, value);
    // Reads the value back so that the callback gets what the model now holds, not what was typed.
    if (edit.on_stored)
        edit.on_stored(model.get_DoubleProperty(edit.parameter, 0));
    return enumValueEditOutcome::STORED;
}

enumValueEditOutcome edit_property_value(wxWindow* parent, IModel_CAT& model,
                                         SValueEdit const& edit) {
    CDLG_ChangeValue dialog(parent);
    double const before = model.get_DoubleProperty(edit.parameter, 0);
    if (edit.sets_title)
        dialog.SetTitle(edit.title);
    dialog.m_Value = value_edit_preset(before, edit.negative);
    if (dialog.ShowModal() != wxID_OK)
        return enumValueEditOutcome::CANCELLED;
    auto const outcome = value_edit_apply(model, edit, before, dialog.m_Value);
    if (outcome == enumValueEditOutcome::BAD_ENTRY)
        wxMessageBox(edit.error_text, wxMessageBoxCaptionStr, wxOK | wxCENTRE, nullptr);
    return outcome;
}

} // namespace qtr
