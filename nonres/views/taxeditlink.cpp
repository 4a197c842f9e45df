#include "nonres/views/taxeditlink.h"

#include <array>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/nonresincome.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/grid/nextcell.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/viewroutines.h"

namespace qwt::nonres::views {

namespace taxeditlink_detail {  // named: the library's files compile in batches

// Per-share prices are entered to four places.
constexpr std::array<const char*, 7> kPriceProps{"GPQQXQGPMGJG", "GPQQZFMGSQJG", "GPZZXQRGPJG", "GPZZSQRGPJG",
                                                 "XZXGPDJRJG",   "XZXGPJJZJG",   "MGJSJG"};

grid::ColumnLookup LookupOf(ComPtr<IQWT_FJM_TaxItemManager> manager) {
    return [manager](const std::string& caption) {
        ComPtr<IColumnInfos> infos;
        if (manager) manager->GetColumnInfos(infos);
        return grid::ColumnByCaption(infos.get(), caption);
    };
}

ComPtr<IQWT_FJM_TaxItem> ItemOf(kit::EditNode node) {
    const auto* row = static_cast<const grid::TVSTNode*>(node);
    return row && row->Data() ? queryAs<IQWT_FJM_TaxItem>(row->Data()) : ComPtr<IQWT_FJM_TaxItem>();
}

}  // namespace taxeditlink_detail

namespace ted = taxeditlink_detail;

int TPropertyEditLink_TaxBase::DecimalsOf(std::int32_t columnType, const std::string& property) {
    if ((columnType == 1 || columnType == 12) && property != "ZZHM" && property != "GH") return 0;
    if (columnType == 3) {
        for (const char* price : ted::kPriceProps)
            if (property == price) return 4;
        return 2;
    }
    return -1;
}

TPropertyEditLink_TaxBase::TPropertyEditLink_TaxBase(ComPtr<IQWT_FJM_TaxItemManager> manager,
                                                     DblClickHandler onDblClick, SavedHandler onSaved)
    : kit::TPropertyEditLink(kit::ekText),
      manager_(std::move(manager)),
      onDblClick_(std::move(onDblClick)),
      onSaved_(std::move(onSaved)) {
    if (manager_ && !manager_->IsInitialized()) manager_->Init();
}

TPropertyEditLink_TaxBase::~TPropertyEditLink_TaxBase() = default;

bool TPropertyEditLink_TaxBase::PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) {
    tree_ = dynamic_cast<grid::TVSTTree*>(host);
    if (!tree_) return false;
    auto info = ted::LookupOf(manager_)(grid::HeaderCaption(tree_, column));
    if (!info) return false;
    if (!kit::TPropertyEditLink::PrepareEdit(host, node, column)) return false;
    auto* edit = qobject_cast<kit::TQWTEdit*>(Editor());
    if (!edit) return false;
    info->GetPropName(property_);
    const int decimals = DecimalsOf(info->GetColumnType(), property_);
    if (decimals >= 0) {
        edit->SetInputStyle(decimals == 0 ? kit::TInputStyle::ISNumber : kit::TInputStyle::IsFloat);
        edit->SetDecimalLength(decimals);
    }
    edit->setText(host->CellText(node, column));
    edit->setReadOnly(!info->GetEditable());
    grid::InstallNextCellKeys(edit, tree_, ted::LookupOf(manager_));
    return true;
}

bool TPropertyEditLink_TaxBase::KeepOpen() {
    if (QWidget* editor = Editor()) {
        editor->show();
        editor->setFocus();
    }
    if (tree_) tree_->viewport()->update();
    return false;
}

bool TPropertyEditLink_TaxBase::EndEdit() {
    if (!Host() || !Node()) return false;
    const std::string text = GetEditorText().toStdString();
    const std::string cell = Host()->CellText(Node(), Column()).toStdString();
    auto finish = [this] {
        if (QWidget* editor = Editor()) editor->hide();
        Host()->FocusGrid();
        return true;
    };
    auto record = ted::ItemOf(Node());
    if (sameText(text, cell) || !record || !manager_) return finish();
    try {
        std::string sdxm;
        record->GetSDXM(sdxm);
        ComPtr<IQWT_FJM_TaxItem> edited;
        manager_->NewTaxItem(edited, sdxm);
        if (!edited) return KeepOpen();
        edited->CopyFrom(record.get());
        edited->SetTagValue("COL_USERCHANGE", property_ + "|" + "ZYKCJZE");
        manager_->SetTextByCaption(edited.get(), grid::HeaderCaption(tree_, Column()), text);
        if (sdxm == "0114" && property_ == "SRE")
            if (auto pension = edited.as<IQWT_FJM_TaxItemSSDYXSYYLJ>()) edited->SetMSSD(pension->CalcMSSD());
        if (edited->CalcTax("") != 0) return KeepOpen();
        auto managerFailed = [&] {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            viewfw::ShowResultMessage("报表编辑：", error.get(), "关闭");
            return KeepOpen();
        };
        // The checks of a stored row differ from those of a new one: the manager marks which it is.
        if (manager_->MarkEditedSaveType(edited.get()) != 0) return managerFailed();
        std::string rowId;
        const std::int32_t verdict = manager_->VerifyObject(edited.get(), rowId);
        if (verdict == -1 || verdict == 1) {
            std::string message;
            edited->GetFirstError(message);
            if (auto ui = GetUIService()) ui->ShowInfo(message, 0);
            if (verdict == -1) return KeepOpen();
        }
        if (manager_->SaveEditedObject(edited.get()) != 0) return managerFailed();
        record->CopyFrom(edited.get());
        Host()->InvalidateNode(Node());
        if (onSaved_) onSaved_(true);
        return finish();
    } catch (const std::exception& e) {
        // A value the record refuses (its setters raise with a message for the user).
        if (auto ui = GetUIService()) ui->ShowInfo(e.what(), 0);
        return KeepOpen();
    }
}

}  // namespace qwt::nonres::views
