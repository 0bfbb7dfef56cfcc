/*
 * Lets the user pick a table file or a grid in a modal dialog and writes the result as a string
 * property of the model. On cancel both choosers return false before touching the model. The
 * display functions differ only in how they shorten the text, and all end in show_field.
 */
#include "qtr_gui/panels/choosers.h"

#include "core/model/model_cat.h"
#include "core/services/session.h"
#include "qtr_gui/dialogs/dlg_select_input_layer.h"
#include "qtr_gui/panels/page_guard.h"

#include <wx/filedlg.h>
#include <wx/textctrl.h>

namespace qtr {

// Without a comma, find gives npos and substr returns the whole line; "oak.tif,1,2" gives
// "oak.tif".
std::wstring batch_line_head(std::wstring const& line) {
    return line.substr(0, line.find(L','));
}

// "data/a.qln" gives "a.qln", and a path ending in "/" gives an empty string.
std::wstring path_tail(std::wstring const& path) {
    auto const slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring layer_batch_line(std::shared_ptr<ILayer_INFO<int>> const& layer) {
    return get_Session()->BatchLiner()->export_Entry(layer);
}

bool choose_table_file(IModel_CAT& model, STableChooser const& chooser) {
    wxFileDialog dialog(nullptr, chooser.message, wxEmptyString, wxEmptyString, chooser.wildcard,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    model.set_StringProperty(chooser.setting, chosen_Path(dialog));
    return true;
}

bool choose_grid(IModel_CAT& model, int setting) {
    CDLG_SelectInputLayer dialog(nullptr, nullptr);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    model.set_StringProperty(setting, layer_batch_line(dialog.m_LayerINFO));
    return true;
}

namespace {

void show_field(wxTextCtrl* field, std::wstring const& shown, std::wstring const& whole) {
    // ChangeValue, unlike SetValue, sends no text event, so a refresh does not set off EVT_TEXT
    // handlers.
    field->ChangeValue(shown);
    field->SetToolTip(whole);
}

} // namespace

void show_batch_line(wxTextCtrl* field, std::wstring const& line) {
    show_field(field, batch_line_head(line), line);
}

void show_path(wxTextCtrl* field, std::wstring const& path) {
    show_field(field, path_tail(path), path);
}

void show_whole(wxTextCtrl* field, std::wstring const& text) {
    show_field(field, text, text);
}

} // namespace qtr
