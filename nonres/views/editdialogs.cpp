/*
 * Opens the edit dialog that belongs to an income item. A manager is first turned into a type code
 * by asking which interface it supports; the code then picks a maker from a shared map, and the
 * new dialog is given its callback, manager and record before it runs. Codes in the map and codes
 * returned for managers have to agree, or the editor does not open.
 */
#include "nonres/views/editdialogs.h"

#include <exception>
#include <map>
#include <mutex>

#include "kernel/log.h"
#include "nonres/views/editdlg_bonus.h"
#include "nonres/views/editdlg_labour.h"
#include "nonres/views/editdlg_other.h"
#include "nonres/views/editdlg_wages.h"
#include "nonres/views/fjmeditbase.h"
#include "viewfw/failurereport.h"

namespace qwt::nonres::views {

namespace editdialogs_detail {

// Turns a dialog class into a plain maker, so the map can hold different classes under one
// signature.
template <class D>
FJMEditDialogMaker Maker() {
    return [](QWidget* parent) -> std::unique_ptr<TfrmFJMEditBase> { return std::make_unique<D>(parent); };
}

std::map<std::string, FJMEditDialogMaker>& Makers() {
    // Built on the first call, so a registration made during static initialisation elsewhere still
    // finds the map ready.
    static std::map<std::string, FJMEditDialogMaker> makers = {
        {"WJRZCGZXJ", Maker<TfrmEditWJRZCGZXJ>()},
        {"WJRYSYJJ", Maker<TfrmFJMEditWJRYSYJJ>()},
        {"JCLDHTYCXBC", Maker<TfrmEditJCLDHTYCXBC>()},
        {"GPQQXQSR", Maker<TfrmEditGPQQXQSR>()},
        {"LWBC", Maker<TfrmEditLWBC>()},
        {"GCSD", Maker<TfrmEditGCSD>()},
        {"TXQSYFSD", Maker<TfrmEditTXQSYFSD>()},
        {"LGH", Maker<TfrmEditLGH>()},
        {"ORSD", Maker<TfrmEditORSD>()},
        {"QTCCZL", Maker<TfrmEditQTCCZL>()},
        {"CCZRSD", Maker<TfrmEditCCZRSD>()},
        {"QNJ", Maker<TfrmFJMEditQNJ>()},
        {"SSDYXSYYLJ", Maker<TfrmFJMEditSSDYXSYYLJ>()},
    };
    return makers;
}

}  // namespace editdialogs_detail

namespace edd = editdialogs_detail;

void RegisterFJMEditDialog(const std::string& sdxmType, FJMEditDialogMaker maker) {
    // Registering a code that is already present replaces its dialog.
    edd::Makers()[sdxmType] = std::move(maker);
}

std::unique_ptr<TfrmFJMEditBase> NewFJMEditDialog(const std::string& sdxmType, QWidget* parent) {
    const auto& makers = edd::Makers();
    const auto it = makers.find(sdxmType);
    // An unknown or empty code gives null, which ExecuteFJMEditDialog logs and answers with false.
    return it == makers.end() ? nullptr : it->second(parent);
}

// False can mean no dialog for the code, no manager, an exception already reported here, or the
// dialog's own answer from Execute.
bool ExecuteFJMEditDialog(const std::string& sdxmType, const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                          const ComPtr<IQWT_FJM_TaxItem>& record, std::int32_t mode,
                          std::function<void(bool isUpdate)> onSaved, QWidget* parent) {
    TraceScope trace("ExecuteFJMEditDialog");
    try {
        auto dlg = NewFJMEditDialog(sdxmType, parent);
        if (!dlg || !manager) {
            LogError("[ExecuteFJMEditDialog]没有所得项目[" + sdxmType + "]的编辑窗口");
            return false;
        }
        // Callback and parameters must be set before Execute, which runs the dialog.
        dlg->OnSaved = std::move(onSaved);
        // In add mode a record passed by the caller is dropped, so the dialog starts without one.
        dlg->SetParams(manager, mode == femAdd ? nullptr : record);
        return dlg->Execute(mode);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "[ExecuteFJMEditDialog]", e);
        return false;
    }
}

// The first interface that answers decides the code. A null manager or one with none of these
// interfaces gives an empty text. A new item type needs a line here as well as a maker in the map.
std::string FJMTypeOfManager(IQWT_FJM_TaxItemManager* manager) {
    if (!manager) return {};
    ComPtr<IQWT_FJM_TaxItemManager> m(manager);
    if (m.as<IQWT_FJM_TaxItemManagerWJRZCGZXJ>()) return "WJRZCGZXJ";
    if (m.as<IQWT_FJM_TaxItemManagerWJRYSYJJ>()) return "WJRYSYJJ";
    if (m.as<IQWT_FJM_TaxItemManagerJCLDHTYCXBC>()) return "JCLDHTYCXBC";
    if (m.as<IQWT_FJM_TaxItemManagerGPQQXQSR>()) return "GPQQXQSR";
    if (m.as<IQWT_FJM_TaxItemManagerLWBC>()) return "LWBC";
    if (m.as<IQWT_FJM_TaxItemManagerGCSD>()) return "GCSD";
    if (m.as<IQWT_FJM_TaxItemManagerTXQSYFSD>()) return "TXQSYFSD";
    if (m.as<IQWT_FJM_TaxItemManagerLGH>()) return "LGH";
    if (m.as<IQWT_FJM_TaxItemManagerQTCCZL>()) return "QTCCZL";
    if (m.as<IQWT_FJM_TaxItemManagerCCZRSD>()) return "CCZRSD";
    if (m.as<IQWT_FJM_TaxItemManagerORSD>()) return "ORSD";
    if (m.as<IQWT_FJM_TaxItemManagerQNJ>()) return "QNJ";
    if (m.as<IQWT_FJM_TaxItemManagerSSDYXSYYLJ>()) return "SSDYXSYYLJ";
    return {};
}

bool OpenFJMItemEditor(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record,
                       std::int32_t mode, std::function<void(bool isUpdate)> onSaved, QWidget* parent) {
    // For callers that hold only a manager. A null one becomes an empty code and ends in the
    // logged refusal.
    return ExecuteFJMEditDialog(FJMTypeOfManager(manager.get()), manager, record, mode, std::move(onSaved), parent);
}

}  // namespace qwt::nonres::views
