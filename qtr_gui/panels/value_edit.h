#pragma once

// One routine edits a numeric model parameter through the one-value editor: it offers the
// stored value, parses the answer whole with the C conversion and stores only a change.
// What the pages differ in is configuration; the logic runs without a window.

#include <wx/string.h>

#include <functional>

class wxWindow;

namespace qtr {

class IModel_CAT;

// How a negative (or unset) stored value is offered in the editor.
enum class enumNegativePreset {
    FORMATTED, // "%.2f" whatever the value
    EMPTY,     // the empty text when the value is not 0 or more
};

struct SValueEdit {
    int parameter = 0;
    wxString title; // set on the dialog only when sets_title
    bool sets_title = true;
    wxString error_text;
    enumNegativePreset negative = enumNegativePreset::FORMATTED;
    // Runs after a store, with the value read back from the model.
    std::function<void(double)> on_stored;
};

enum class enumValueEditOutcome { STORED, UNCHANGED, BAD_ENTRY, CANCELLED };

// The text the editor opens with for this stored value.
wxString value_edit_preset(double stored, enumNegativePreset negative);

// Parses the whole text as a number with "." as decimal point; false for anything else,
// the empty text included.
bool value_edit_parse(wxString const& text, double& value);

// What OK on `text` does: stores the parsed value when it differs from `before` (a stored
// value that is not a number always differs) and calls on_stored with the value read back.
// A bad entry stores nothing; the caller shows the error text.
enumValueEditOutcome value_edit_apply(IModel_CAT& model, SValueEdit const& edit, double before,
                                      wxString const& text);

// The whole edit: the editor with `parent`, the error box on a bad entry (no parent, OK,
// centred, the default caption).
enumValueEditOutcome edit_property_value(wxWindow* parent, IModel_CAT& model,
                                         SValueEdit const& edit);

} // namespace qtr
