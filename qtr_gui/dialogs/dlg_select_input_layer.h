#pragma once

#include "core/services/layer_info.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include <memory>

// Form of the layer selection dialog: the data-type list, the dataset file and the
// layer values.
class CDLG_SelectInputLayerBASE : public wxDialog {
    wxDECLARE_DYNAMIC_CLASS(CDLG_SelectInputLayerBASE);
    wxDECLARE_EVENT_TABLE();

public:
    CDLG_SelectInputLayerBASE() = default;
    CDLG_SelectInputLayerBASE(wxWindow* parent, wxWindowID id, wxString const& caption,
                              wxPoint const& pos, wxSize const& size, long style);

    void CreateControls();

    virtual void OnInitDialog(wxInitDialogEvent& event) { event.Skip(); }
    virtual void OnLISTCTRLDATATYPESelected(wxListEvent& event) { event.Skip(); }
    virtual void OnBtnPickDatasetClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnOkClick(wxCommandEvent& event) { event.Skip(); }

    wxListCtrl* m_LIST_DataType = nullptr;
    wxStaticBox* m_BOX_Dataset = nullptr;
    wxTextCtrl* m_TXT_DatasetName = nullptr;
    wxTextCtrl* m_TXT_RowCount = nullptr;
    wxTextCtrl* m_TXT_Background = nullptr;
    wxTextCtrl* m_TXT_ColCount = nullptr;
    wxTextCtrl* m_TXT_CellSize = nullptr;
    wxChoice* m_CHOICE_Band = nullptr;
    wxTextCtrl* m_TXT_NoData = nullptr;
    wxButton* m_BTN_OK = nullptr;
    wxButton* m_BTN_Cancel = nullptr;
};

namespace qtr {

// Chooses one integer layer over the session's input palette. After OK, m_LayerINFO is
// a new description of its own; the one given to the constructor is never changed.
class CDLG_SelectInputLayer : public CDLG_SelectInputLayerBASE {
public:
    CDLG_SelectInputLayer(wxWindow* parent, std::shared_ptr<ILayer_INFO<int>> description);
    ~CDLG_SelectInputLayer() override;

    void OnInitDialog(wxInitDialogEvent& event) override;
    void OnLISTCTRLDATATYPESelected(wxListEvent& event) override;
    void OnBtnPickDatasetClick(wxCommandEvent& event) override;
    void OnOkClick(wxCommandEvent& event) override;

    void Show_LayerINFO(long index);
    void Store_LayerINFO(long index);
    void Set_Dependants();

    std::shared_ptr<ILayer_INFO<int>> m_LayerINFO;

private:
    wxString m_strRowCount;
    wxString m_strColCount;
    wxString m_strBackground;
    wxString m_strCellSize;
};

// Lets go of the session and palette the dialog keeps between openings; the
// application calls it on exit, before the toolkit and the raster library shut down.
void release_SelectInputLayerState();

} // namespace qtr
