/*
 * Declares the page for the batch of input grids in two layers. The form class, a wxPanel, carries
 * the control pointers, the event table and a virtual handler for each user action. The derived
 * page overrides all of those handlers and adds the model and the IUpdateableWND calls, so an
 * event that enters through the form's table ends up in the page by virtual dispatch. The model
 * pointer starts empty and has to be set before anything reads through it.
 */
#pragma once

#include "qtr_gui/panels/updateable_wnd.h"
#include "qtr_gui/panels/value_edit.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/icon.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>

// The form of the input layers page: the batch list with its details and buttons, and the
// common class tables.
class CPNL_InputsCategoricalBASE : public wxPanel {
    // wxWidgets creates the class by name through its default constructor, so that constructor has
    // to stay.
    wxDECLARE_DYNAMIC_CLASS(CPNL_InputsCategoricalBASE);
    // This macro leaves the access level at protected, which is why the public label below is
    // needed.
    wxDECLARE_EVENT_TABLE();

public:
    // Two-step creation: the constructor takes no parent, so the window itself comes from a later
    // call to Create.
    CPNL_InputsCategoricalBASE() { Init(); }
    bool Create(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                long style);
    void Init();
    void CreateControls();
    static bool ShowToolTips() { return true; }
    // The name is ignored and the null bitmap comes back, so a caller must check IsOk before
    // drawing with it.
    wxBitmap GetBitmapResource(wxString const&) { return wxNullBitmap; }
    wxIcon GetIconResource(wxString const&) { return wxNullIcon; }

    // Skip in these defaults marks the event as not handled, so wxWidgets goes on looking for
    // another handler, up through the parent windows. An override that does not call Skip ends
    // that search.
    virtual void OnInputSelected(wxListEvent& event) { event.Skip(); }
    virtual void OnAddInputClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnEditInputClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRemoveInputClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnRemoveAllInputClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSaveBatchClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnLoadBatchClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPICKFILE_CLASS_DESCRIPTORS(wxFileDirPickerEvent& event) { event.Skip(); }
    virtual void OnClearTable_ClassDescriptors(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPICKFILE_EDGE_DEPTH(wxFileDirPickerEvent& event) { event.Skip(); }
    virtual void OnClearTable_EdgeDepth(wxCommandEvent& event) { event.Skip(); }
    virtual void OnCHK_USE_FIXED_DEPTH_VALUE_Click(wxCommandEvent& event) { event.Skip(); }
    virtual void OnBTN_FixedEdgeDepthChangeClick(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPICKFILE_EDGE_CONTRAST(wxFileDirPickerEvent& event) { event.Skip(); }
    virtual void OnClearTable_EdgeContrast(wxCommandEvent& event) { event.Skip(); }
    virtual void OnPICKFILE_SIMILARITY(wxFileDirPickerEvent& event) { event.Skip(); }
    virtual void OnClearTable_Similarity(wxCommandEvent& event) { event.Skip(); }

    // Plain pointers to child controls: wxWidgets destroys children together with their parent, so
    // the page must not delete them.
    wxListCtrl* m_ListInputs;
    wxStaticText* m_FileType;
    wxStaticText* m_RowCount;
    wxStaticText* m_ColCount;
    wxStaticText* m_CellSize;
    wxStaticText* m_BackgroundValue;
    wxStaticText* m_Band;
    wxStaticText* m_NoDataValue;
    wxButton* m_BtnAdd;
    wxButton* m_BtnEdit;
    wxButton* m_BtnRemove;
    wxButton* m_BtnRemoveAll;
    wxButton* m_BtnBatchSave;
    wxButton* m_BtnBatchLoad;
    // Class descriptors, edge depth, edge contrast, similarity: the form's order.
    wxFilePickerCtrl* m_Pickers[4];
    // Indexed like m_Pickers: entry 1 is edge depth in both arrays, so the two must be reordered
    // together.
    wxButton* m_ClearButtons[4];
    wxCheckBox* m_ChkFixedDepth;
    wxTextCtrl* m_TxtFixedDepth;
    wxButton* m_BtnFixedDepth;
};

namespace qtr {

// The page "Input layers": the batch of input grids and the class tables they share.
class CPNL_InputsCategorical : public CPNL_InputsCategoricalBASE, public IUpdateableWND {
public:
    CPNL_InputsCategorical() = default;
    ~CPNL_InputsCategorical() override = default;

    // The override keyword matters here: if a signature drifted from the form's, the form's Skip
    // version would run without any sign of it. With the keyword the build fails instead.
    void OnInputSelected(wxListEvent& event) override;
    void OnAddInputClick(wxCommandEvent& event) override;
    void OnEditInputClick(wxCommandEvent& event) override;
    void OnRemoveInputClick(wxCommandEvent& event) override;
    void OnRemoveAllInputClick(wxCommandEvent& event) override;
    void OnSaveBatchClick(wxCommandEvent& event) override;
    void OnLoadBatchClick(wxCommandEvent& event) override;
    void OnPICKFILE_CLASS_DESCRIPTORS(wxFileDirPickerEvent& event) override;
    void OnClearTable_ClassDescriptors(wxCommandEvent& event) override;
    void OnPICKFILE_EDGE_DEPTH(wxFileDirPickerEvent& event) override;
    void OnClearTable_EdgeDepth(wxCommandEvent& event) override;
    void OnCHK_USE_FIXED_DEPTH_VALUE_Click(wxCommandEvent& event) override;
    void OnBTN_FixedEdgeDepthChangeClick(wxCommandEvent& event) override;
    void OnPICKFILE_EDGE_CONTRAST(wxFileDirPickerEvent& event) override;
    void OnClearTable_EdgeContrast(wxCommandEvent& event) override;
    void OnPICKFILE_SIMILARITY(wxFileDirPickerEvent& event) override;
    void OnClearTable_Similarity(wxCommandEvent& event) override;

    void Data_Show(IUpdateableWND* owner, int code) override;
    void Data_Save() override;
    // The shared_ptr comes by value, so the caller keeps its own share of the model.
    void SetModel(std::shared_ptr<IModel_CAT> model) override;

    void RefreshLayerList();
    void RefreshLayerDetails();
    void SetDependants();

private:
    // The batch position of the selected row, or -1.
    int selected_Position() const;
    // The whole path of the layer a row shows.
    wxString layer_Path(long row) const;
    // Lays the page out again after texts changed their widths.
    void fit_Contents();
    // Initialised in place because the constructor is defaulted and has no body to do it.
    bool m_LayerTipsBound = false;
    SValueEdit fixed_DepthEdit();
    void pick_Table(std::size_t row);
    void clear_Table(std::size_t row);

public:
    // Holding a share keeps the model alive for as long as the page points to it.
    std::shared_ptr<IModel_CAT> m_Model;
};

} // namespace qtr
