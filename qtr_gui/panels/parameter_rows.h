#pragma once

// The parameter rows of the metric pages: a sentence that shows a model parameter and a
// "..." button that edits it. Each row reads the model afresh; the editing steps after
// the dialog are apart from it so that they run without a display.

#include "core/model/model_cat.h"
#include "core/model/model_ids.h"
#include "qtr_gui/panels/updateable_wnd.h"
#include "qtr_gui/panels/value_edit.h"

#include <wx/string.h>

#include <functional>

class wxWindow;

namespace qtr {

// A real value that may be unset (below zero): the search radius, the threshold distance.
class CRealValueRow {
public:
    constexpr CRealValueRow(int parameter, int code, char const* sentence, char const* unknown,
                            char const* title, char const* error)
        : parameter(parameter), code(code), sentence_format(sentence), unknown(unknown),
          title(title), error(error) {}

    wxString sentence(IModel_CAT& model) const;
    // The editor's first text for the value read before it opens.
    static wxString preset(double value);
    // Parses the whole entry; stores it when it differs from `before` and then tells the
    // owner, when there is one, with the row's code.
    enumValueEditOutcome apply(IModel_CAT& model, IUpdateableWND* owner, double before,
                               wxString const& entry) const;
    // The button: the editor with the page as parent, a message box for a bad entry.
    void edit(wxWindow* page, IModel_CAT& model, IUpdateableWND* owner) const;

    int const parameter;
    int const code;
    char const* const sentence_format;
    char const* const unknown;
    char const* const title;
    char const* const error;
};

inline constexpr CRealValueRow kSearchRadiusRow{
    pclSEARCH_RADIUS,          UPDATE_SEARCH_RADIUS,
    "Search radius is %0.2f.", "Search radius is unknown.",
    "Changing search radius",  "Wrong entry for Search radius: please try again"};
inline constexpr CRealValueRow kThresholdRow{
    clTHRESHOLD_DISTANCE,           UPDATE_THRESHOLD_DISTANCE,
    "Threshold distance is %0.2f.", "Threshold distance is unknown.",
    "Changing threshold distance",  "Wrong entry for Threshold distance: please try again"};

// The share of background and boundary interface counted as edge, a whole percentage
// edited with the edge-share dialog and stored on every confirmation.
class CEdgeShareRow {
public:
    static wxString sentence(IModel_CAT& model);
    // Stores the share and tells the owner, when there is one, with code 2.
    static void apply(IModel_CAT& model, IUpdateableWND* owner, int share);
    static void edit(wxWindow* page, IModel_CAT& model, IUpdateableWND* owner);

    static constexpr int code = UPDATE_BGND_PART_EDGE;
};

// The maximum number of classes: a whole number that must fit the model's int; a new
// value refreshes only the page itself.
class CMaxClassRow {
public:
    static wxString sentence(IModel_CAT& model);
    static wxString preset(int value);
    static enumValueEditOutcome apply(IModel_CAT& model, std::function<void()> const& refresh_page,
                                      long before, wxString const& entry);
    static void edit(wxWindow* page, IModel_CAT& model, std::function<void()> const& refresh_page);

    static constexpr char const* title = "Changing maximum number of classes";
    static constexpr char const* error =
        "Wrong entry for Maximum number of classes: please try again";
};

} // namespace qtr
