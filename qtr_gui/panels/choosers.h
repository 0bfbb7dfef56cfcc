#pragma once

// The choosers of the setup pages: a table file or a grid picked in a modal dialog without
// parent and stored in a string setting of the model, and the read-only fields that show
// such a setting (the whole stored text as tool tip).

#include "core/services/layer_info.h"

#include <wx/string.h>

#include <memory>
#include <string>

class wxTextCtrl;

namespace qtr {

class IModel_CAT;

// A batch line up to its first comma: the raster's file name.
std::wstring batch_line_head(std::wstring const& line);
// A path after its last "/": the file name.
std::wstring path_tail(std::wstring const& path);

// The batch line of a chosen layer, as the session's converter writes it.
std::wstring layer_batch_line(std::shared_ptr<ILayer_INFO<int>> const& layer);

struct STableChooser {
    int setting;
    wxString message;
    wxString wildcard;
};

// Opens the file dialog (open, must exist, follows the folder); on OK stores the full path
// unchanged and answers true. The caller then refreshes its field.
bool choose_table_file(IModel_CAT& model, STableChooser const& chooser);
// Opens the layer dialog with an empty record; on OK stores the layer's batch line
// unchanged and answers true.
bool choose_grid(IModel_CAT& model, int setting);

// The field forms: the shown text, and the whole text as tool tip.
void show_batch_line(wxTextCtrl* field, std::wstring const& line);
void show_path(wxTextCtrl* field, std::wstring const& path);
void show_whole(wxTextCtrl* field, std::wstring const& text);

} // namespace qtr
