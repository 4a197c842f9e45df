/*
 * Builds the item lists and starts their editors. A kind selects the manager, the item code and
 * the editor class; MakeFLSDList puts them on one common list view, whose edit runner later comes
 * back to ExecuteFLSDEditor with the same kind. A runner set for tests takes the place of the
 * editors in every list made here, since it is looked up at each edit.
 */
#include "classinc/views/flsdlists.h"

#include "classinc/views/ciaccess.h"
#include "classinc/views/flsdedits.h"
#include "classinc/views/viewentry.h"
#include "kernel/intf/dicts.h"

namespace qwt::classinc::views {

namespace flsdlists {

// One runner shared by the whole process, created empty on first use. While it is empty the lists
// use their own editors.
FLSDEditRunner& TestRunner() {
    static FLSDEditRunner runner;
    return runner;
}

// The editor lives on the stack for one modal run. The manager, the record and the save callback
// have to be in place before Execute, which returns only when the dialog is done.
template <class Editor>
bool RunEditor(const ComPtr<IQWT_FLSD_TaxItemManager>& manager, const ComPtr<IQWT_FLSD_TaxItem>& record,
               std::int32_t mode, std::function<void(bool)> onSaved, QWidget* parent) {
    Editor editor(parent);
    editor.SetParams(manager, record);
    editor.OnSaved = std::move(onSaved);
    return editor.Execute(mode);
}

}  // namespace flsdlists

void SetFLSDEditRunner(FLSDEditRunner runner) { flsdlists::TestRunner() = std::move(runner); }

bool ExecuteFLSDEditor(FLSDItemKind kind, const ComPtr<IQWT_FLSD_TaxItemManager>& manager,
                       const ComPtr<IQWT_FLSD_TaxItem>& record, std::int32_t mode, std::function<void(bool)> onSaved,
                       QWidget* parent) {
    switch (kind) {
        case FLSDItemKind::LGH:
            return flsdlists::RunEditor<TfrmLGHEdit>(manager, record, mode, std::move(onSaved), parent);
        case FLSDItemKind::CCZL:
            return flsdlists::RunEditor<TfrmQTCCZLEdit>(manager, record, mode, std::move(onSaved), parent);
        case FLSDItemKind::ORSD:
            return flsdlists::RunEditor<TfrmORSDEdit>(manager, record, mode, std::move(onSaved), parent);
        case FLSDItemKind::CCZRSD:
            return flsdlists::RunEditor<TfrmCCZRSDEdit>(manager, record, mode, std::move(onSaved), parent);
    }
    // Reached only for a value outside the four kinds, and reported as not saved.
    return false;
}

TfrmFLSDListBase* MakeFLSDList(FLSDItemKind kind, std::intptr_t notifyHandle) {
    auto manager = GetFLSDTaxItemManager(kind);
    // Raised before the view is allocated, so a failed start leaves nothing to free.
    if (!manager) throw std::runtime_error(svctext::ItemManagerText(kind).failure);
    auto* view = new TfrmFLSDListBase(nullptr);
    // Picked by the numeric value of the kind: a reordered or added enumerator needs this array
    // changed with it.
    static const char* const kNames[] = {"frmLGHList", "frmQTCCZL", "frmCCZRSD", "frmORSDList"};
    view->setObjectName(QString::fromLatin1(kNames[static_cast<int>(kind)]));
    view->Manager = manager;
    // The property-transfer list selects every item of its family: no code of its own.
    SDXMReader code = kind == FLSDItemKind::LGH    ? &ISDXMCodeDict::Get0701DM
                      : kind == FLSDItemKind::CCZL ? &ISDXMCodeDict::Get0899DM
                      : kind == FLSDItemKind::ORSD ? &ISDXMCodeDict::Get1001DM
                                                   : nullptr;
    if (code) view->ItemCode = FLSDItemCode(code);
    // The kind is captured by value because the runner outlives this function.
    view->EditRunner = [kind](const ComPtr<IQWT_FLSD_TaxItemManager>& m, const ComPtr<IQWT_FLSD_TaxItem>& record,
                              std::int32_t mode, std::function<void(bool)> onSaved, QWidget* parent) {
        if (const auto& runner = flsdlists::TestRunner()) return runner(m, record, mode, std::move(onSaved), parent);
        return ExecuteFLSDEditor(kind, m, record, mode, std::move(onSaved), parent);
    };
    // Comes after the manager, the code and the runner are set, because InitView takes the caption
    // from the manager. The padding of the property-transfer caption has to follow it, or InitView
    // would overwrite the text.
    view->InitView();
    if (kind == FLSDItemKind::CCZRSD) view->lblBBInfo->setText(view->lblBBInfo->text() + QStringLiteral("  "));
    view->CallerHandle = static_cast<win::WinHandle>(notifyHandle);
    return view;
}

QWidget* CreateLGHList(std::intptr_t notifyHandle) { return MakeFLSDList(FLSDItemKind::LGH, notifyHandle); }
QWidget* CreateCCZLList(std::intptr_t notifyHandle) { return MakeFLSDList(FLSDItemKind::CCZL, notifyHandle); }
QWidget* CreateCCZRSDList(std::intptr_t notifyHandle) { return MakeFLSDList(FLSDItemKind::CCZRSD, notifyHandle); }
QWidget* CreateORSDList(std::intptr_t notifyHandle) { return MakeFLSDList(FLSDItemKind::ORSD, notifyHandle); }

}  // namespace qwt::classinc::views
