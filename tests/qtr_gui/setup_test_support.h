#pragma once

// Answers to the modal dialogs of the setup pages, for wxTEST_DIALOG.

#include "gui_test_support.h"

#include "qtr_gui/dialogs/dlg_change_value.h"
#include "qtr_gui/dialogs/dlg_select_input_layer.h"

#include "core/services/layer_info.h"

#include <wx/filedlg.h>

#include <memory>
#include <optional>
#include <string>

namespace gui_test {

// Saves the document through the File menu by its keys (Alt+F, then S), as a user would;
// answers whether the document then counts as saved.
inline bool save_by_keys() {
    file_menu_by_keys('s');
    return wait_until([] { return document() && !document()->IsModified(); });
}

// A file dialog ended with OK on this path. (GTK keeps a path set here apart from its
// chooser, which the pages read back through its folder and name.)
class ExpectFile : public wxExpectModalBase<wxFileDialog> {
public:
    explicit ExpectFile(std::string path) : m_Path(std::move(path)) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        dialog->SetPath(m_Path);
        return wxID_OK;
    }

private:
    std::string m_Path;
};

// The layer dialog ended with OK on this record, or cancelled without one.
class ExpectLayer : public wxExpectModalBase<qtr::CDLG_SelectInputLayer> {
public:
    explicit ExpectLayer(std::shared_ptr<qtr::ILayer_INFO<int>> layer)
        : m_Layer(std::move(layer)) {}

protected:
    int OnInvoked(qtr::CDLG_SelectInputLayer* dialog) const override {
        if (!m_Layer)
            return wxID_CANCEL;
        dialog->m_LayerINFO = m_Layer;
        return wxID_OK;
    }

private:
    std::shared_ptr<qtr::ILayer_INFO<int>> m_Layer;
};

// The one-value editor answered with `text` and OK; given what it should offer, that and
// its own title are checked first.
class ExpectValue : public wxExpectModalBase<qtr::CDLG_ChangeValue> {
public:
    explicit ExpectValue(wxString text) : m_Text(std::move(text)) {}
    ExpectValue(wxString offered, wxString text)
        : m_Offered(std::move(offered)), m_Text(std::move(text)) {}

protected:
    int OnInvoked(qtr::CDLG_ChangeValue* dialog) const override {
        if (m_Offered) {
            EXPECT_EQ(*m_Offered, dialog->m_Value);
            EXPECT_EQ("Change value ", dialog->GetTitle());
        }
        dialog->m_Value = m_Text;
        return wxID_OK;
    }

private:
    std::optional<wxString> m_Offered;
    wxString m_Text;
};

} // namespace gui_test
