/*
 * Declares a settings page in two layers: a form class that builds the controls and routes their
 * events to virtual methods, and a page class in qtr that overrides those methods and holds the
 * model. Macro lists name the handlers once and are expanded in both classes, so the two sets of
 * declarations stay equal. Create makes the window and then calls CreateControls, which fills the
 * control pointers; until then they are null. The control arrays share their indices with the
 * tables of qtr::params, which ties a control to its table row.
 */
#pragma once

// The "Analysis parameters" page: neighbour rule, automatic saving, the sampling strategy
// with its levels and parameters, and the cell-based kernel analysis. Every click goes
// into the model at once; the refresh reloads every control from it.

#include "qtr_gui/panels/analysis_parameters_logic.h"
#include "qtr_gui/panels/updateable_wnd.h"

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/panel.h>

#include <array>
#include <memory>

// Pointers and references are enough here, so the full wxWidgets headers stay out of this header.
// Code that calls a method on one of these controls has to include that control's own header.
class wxButton;
class wxCheckBox;
class wxChoice;
class wxControl;
class wxFileDirPickerEvent;
class wxFilePickerCtrl;
class wxRadioButton;
class wxScrolledWindow;
class wxSizer;
class wxTextCtrl;

// The page's handlers of command events, in the order the form first meets them; the
// picker's handler comes between the two lists.
#define QTR_PARAMS_HANDLERS_GENERAL(X)                                                             \
    X(OnChange_NEIGHBORHOOD_RULE)                                                                  \
    X(OnClick_SaveAutomatic)
// A new handler needs its name here, a line in the form's event table and a body in the page.
// OnClick_OPTION serves a whole range of check box ids, so only the event tells which box was
// clicked. Put no // comment inside the list: the backslash at its end would pull the next line
// into the comment.
#define QTR_PARAMS_HANDLERS(X)                                                                     \
    X(OnSelect_NSTD)                                                                               \
    X(OnClick_OPTION)                                                                              \
    X(OnSelect_XUPT)                                                                               \
    X(OnChange_GridXUPT)                                                                           \
    X(OnSelect_XUNI)                                                                               \
    X(OnChange_SideLengthXUNI)                                                                     \
    X(OnChange_MaxBorderXUNI)                                                                      \
    X(OnSelect_XMWA)                                                                               \
    X(OnRAD_XMWA_ROUNDSelected)                                                                    \
    X(OnChange_CircleRadiusXMWA)                                                                   \
    X(OnRAD_XMWA_SQUARESelected)                                                                   \
    X(OnChange_SquareSideXMWA)                                                                     \
    X(OnRAD_XMWA_HEXAGONSelected)                                                                  \
    X(OnChange_HexagonRadiusXMWA)                                                                  \
    X(OnChange_MaxBorderXMWA)                                                                      \
    X(OnSelect_PUPP)                                                                               \
    X(OnRAD_PUPP_ROUNDSelected)                                                                    \
    X(OnChange_CircleRadiusPUPP)                                                                   \
    X(OnRAD_PUPP_SQUARESelected)                                                                   \
    X(OnChange_SquareSidePUPP)                                                                     \
    X(OnRAD_PUPP_HEXAGONSelected)                                                                  \
    X(OnChange_HexagonRadiusPUPP)                                                                  \
    X(OnChange_MaxBorderPUPP)                                                                      \
    X(OnRAD_UseGridPUPPSelected)                                                                   \
    X(OnChange_GridPUPP)                                                                           \
    X(OnRAD_UsePointsTablePUPPSelected)                                                            \
    X(OnChange_TablePUPP)                                                                          \
    X(OnSelect_RNOV)                                                                               \
    X(OnRAD_RNOV_ROUNDSelected)                                                                    \
    X(OnChange_CircleRadiusRNOV)                                                                   \
    X(OnRAD_RNOV_SQUARESelected)                                                                   \
    X(OnChange_SquareSideRNOV)                                                                     \
    X(OnChange_SampleCountRNOV)                                                                    \
    X(OnChange_MaxBorderRNOV)                                                                      \
    X(OnSelect_RWOV)                                                                               \
    X(OnRAD_RWOV_ROUNDSelected)                                                                    \
    X(OnChange_CircleRadiusRWOV)                                                                   \
    X(OnRAD_RWOV_SQUARESelected)                                                                   \
    X(OnChange_SquareSideRWOV)                                                                     \
    X(OnChange_SampleCountRWOV)                                                                    \
    X(OnChange_MaxBorderRWOV)                                                                      \
    X(OnSelect_CellMetrics)                                                                        \
    X(OnChange_UniformSampleBandwidth)                                                             \
    X(OnChange_KernelFUNCTION)                                                                     \
    X(OnChange_KernelTYPE)                                                                         \
    X(OnSelect_ResistanceTABLE)                                                                    \
    X(OnBTN_Pick_ResistanceTABLE)                                                                  \
    X(OnSelect_ResistanceGRID)                                                                     \
    X(OnBTN_Pick_ResistanceGRID)                                                                   \
    X(OnSelect_UniformSamplingIntensityPercent)                                                    \
    X(OnChange_UniformSamplingIntensityPercent)                                                    \
    X(OnSelect_UniformSamplingIntensityCount)                                                      \
    X(OnChange_UniformSamplingIntensityCount)

// The generated form: its controls and handlers that only let the event go on.
class CPNL_AnalysisParametersCategoricalBASE : public wxPanel {
    // Runtime class information needs a default constructor, because wxWidgets can create an
    // object by class name alone. That is why construction is split in two.
    wxDECLARE_DYNAMIC_CLASS(CPNL_AnalysisParametersCategoricalBASE);
    // One table serves both classes: its entries name virtual methods, so an event of a page
    // object reaches the page's override.
    wxDECLARE_EVENT_TABLE();

public:
    // Leaves the object without a window. Create must follow before any control pointer is used.
    CPNL_AnalysisParametersCategoricalBASE() = default;
    // Call it once, after default construction; it calls CreateControls itself.
    bool Create(wxWindow* parent, wxWindowID id, wxPoint const& pos, wxSize const& size,
                long style);
    void CreateControls();
    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(wxString const&) { return wxNullBitmap; }
    wxIcon GetIconResource(wxString const&) { return wxNullIcon; }

// The generated body marks the event as not handled, so wxWidgets goes on looking for another
// handler. An override that does not call Skip ends that search.
#define QTR_SKIP_HANDLER(h)                                                                        \
    virtual void h(wxCommandEvent& event) {                                                        \
        event.Skip();                                                                              \
    }
    // The file picker sends a wxFileDirPickerEvent, which does not fit the macro's signature, so
    // its handler is written out by hand and splits the list in two.
    QTR_PARAMS_HANDLERS_GENERAL(QTR_SKIP_HANDLER)
    virtual void OnOutBaseName_Changed(wxFileDirPickerEvent& event);
    QTR_PARAMS_HANDLERS(QTR_SKIP_HANDLER)
#undef QTR_SKIP_HANDLER

    wxScrolledWindow* m_ScrolledWindow = nullptr;
    // The control members are plain pointers because the wxWidgets parent window owns its children
    // and deletes them. Do not delete them here.
    wxRadioButton* m_RAD_4CellRule = nullptr;
    wxRadioButton* m_RAD_8CellRule = nullptr;
    wxCheckBox* m_CHK_SaveAutomatic = nullptr;
    wxFilePickerCtrl* m_PICK_OutBaseName = nullptr;
    // Indexed by enumStrategy. Each radio opens a group of its own, so turning one on does not
    // turn the others off by itself.
    std::array<wxRadioButton*, qtr::params::STRATEGY_COUNT> m_RAD_Strategy{};
    // The index is the position in OPTIONS, not the option's own value. Options marked hidden have
    // a box here too.
    std::array<wxCheckBox*, qtr::params::OPTION_COUNT> m_CHK_Option{};
    // The control that carries a row's sentence: a static text if create_ValueRow built it, the
    // radio itself if create_ShapeRow did, hence the common base type. For example, the entry for
    // VB_XMWA_CIRCLE_RADIUS is the same object as m_RAD_Shape[SR_XMWA_ROUND].
    std::array<wxControl*, qtr::params::VALUE_ROW_COUNT> m_ValueLabel{};
    // Also holds the two sampling intensity radios, which are built by the same helper as the
    // shapes.
    std::array<wxRadioButton*, qtr::params::SHAPE_ROW_COUNT> m_RAD_Shape{};
    wxTextCtrl* m_LBL_XUPT_GridPath = nullptr;
    wxTextCtrl* m_TXT_XUNI_OutputTileName = nullptr;
    // These two radios share a group with a hidden third one. With the hidden one on, neither
    // source shows as chosen.
    wxRadioButton* m_RAD_UseGridPUPP = nullptr;
    wxRadioButton* m_RAD_UsePointsTablePUPP = nullptr;
    wxTextCtrl* m_LBL_PUPP_GridPath = nullptr;
    wxTextCtrl* m_LBL_PUPP_TablePath = nullptr;
    // Both lists are filled in the order of their tables, so a selection index is also a table
    // index.
    wxChoice* m_DROP_KernelShape = nullptr;
    wxChoice* m_DROP_KernelType = nullptr;
    wxRadioButton* m_RAD_ResistanceTable = nullptr;
    wxTextCtrl* m_EDT_ResistanceTable = nullptr;
    wxButton* m_BTN_ResistanceTable = nullptr;
    wxRadioButton* m_RAD_ResistanceGrid = nullptr;
    wxTextCtrl* m_EDT_ResistanceGrid = nullptr;
    wxButton* m_BTN_ResistanceGrid = nullptr;

private:
    // The builders below use m_ScrolledWindow as the parent of their controls, so it has to exist
    // before the first of them is called.
    void create_General(wxSizer* box);
    void create_Strategy(wxSizer* sizer, qtr::params::enumStrategy strategy);
    // Returns the sizer of the inner box, so the caller can add the strategy's own rows below its
    // options.
    wxSizer* create_Group(wxSizer* sizer, qtr::params::enumStrategy strategy);
    void create_ValueRow(wxSizer* grid, qtr::params::enumValueRow row, bool hidden = false);
    void create_ShapeRow(wxSizer* grid, qtr::params::enumShapeRow shape,
                         qtr::params::enumValueRow row, long style, bool hidden = false);
    // Call it after the visible radios of a group and before the next radio with wxRB_GROUP,
    // because grouping follows creation order.
    void create_Hidden(int id, char const* name);
    void create_RandomGroup(wxSizer* sizer, qtr::params::SRandomGroup const& group);
    void create_CellBox(wxSizer* sizer);
};

namespace qtr {

// Adds no runtime class information of its own, so wxWidgets reports the form's class for a page
// object, and creating by class name gives the plain form.
class CPNL_AnalysisParametersCategorical : public ::CPNL_AnalysisParametersCategoricalBASE,
                                           public IUpdateableWND {
public:
    CPNL_AnalysisParametersCategorical() = default;
    ~CPNL_AnalysisParametersCategorical() override = default;

// The override keyword makes the compiler reject a handler whose name or signature the form does
// not declare.
#define QTR_PAGE_HANDLER(h) void h(wxCommandEvent& event) override;
    QTR_PARAMS_HANDLERS_GENERAL(QTR_PAGE_HANDLER)
    void OnOutBaseName_Changed(wxFileDirPickerEvent& event) override;
    QTR_PARAMS_HANDLERS(QTR_PAGE_HANDLER)
#undef QTR_PAGE_HANDLER

    void SetModel(std::shared_ptr<IModel_CAT> model) override;
    void Data_Show(IUpdateableWND* owner, int code) override;
    void Data_Save() override;

    void clear_sampling_options();
    // Does nothing; calling it leaves the page as it is.
    void ResetDependents() {}
    void ChangePropertyValue(int parameter, wxString title, wxString format, wxControl* label,
                             wxString error);
    void set_IntegerProperty(int parameter, wxRadioButton* radio, int value);
    void ShowINFO_GridXUPT();
    void Select_UseGridPUPP();
    void Select_UsePointsTablePUPP();
    void ShowINFO_GridPUPP();
    void ShowINFO_TablePUPP();
    void ShowINFO_ResistanceGridUNIK();
    void ShowINFO_ResistanceTableUNIK();

private:
    void change_Row(params::enumValueRow row);
    void shape_Row(params::enumShapeRow row);
    void select_Strategy(params::enumStrategy strategy);
    // Switches a radio on, or when it is to be off, the hidden radio of its group.
    void set_Radio(wxRadioButton* radio, bool on);

public:
    // Null until a model is assigned. The page shares ownership, so the model lives at least as
    // long as the page holds it.
    std::shared_ptr<IModel_CAT> m_Model;
};

} // namespace qtr
