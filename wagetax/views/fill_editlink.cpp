/*
 * Edits one grid cell against a tax record, with the column's caption as the key between grid and
 * record manager. PrepareEdit turns the caption into column info and a property name, keeps the
 * tree and that property as members, and sets up the input box; EndEdit depends on both. EndEdit
 * applies the text to a copy of the record, recalculates, verifies and saves that copy, and writes
 * it back to the row's record only once the save has returned 0. A refusal on the way goes through
 * GoOn.
 */
#include "wagetax/views/fill_editlink.h"

#include "viewfw/failurereport.h"


#include "kernel/getters.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/grid/nextcell.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/viewroutines.h"

namespace qwt::wagetax::views {

namespace filledit {

// The lambda holds its own reference to the manager and asks for the column infos anew on each
// call, so a lookup handed to the grid's key handling does not depend on the link's member.
grid::ColumnLookup LookupOf(ComPtr<IQWT_YKYJ_TaxItemManager> manager) {
    return [manager](const std::string& caption) {
        ComPtr<IColumnInfos> infos;
        if (manager) manager->GetColumnInfos(infos);
        return grid::ColumnByCaption(infos.get(), caption);
    };
}

}  // namespace filledit

using namespace filledit;
using grid::HeaderCaption;

TPropertyEditLink_TaxBase::TPropertyEditLink_TaxBase(ComPtr<IQWT_YKYJ_TaxItemManager> manager,
                                                     DblClickHandler onDblClick, AfterEditFn afterEdit)
    : kit::TPropertyEditLink(kit::ekText),
      manager_(std::move(manager)),
      onDblClick_(std::move(onDblClick)),
      afterEdit_(std::move(afterEdit)) {
    // The manager is the caller's and may already be in use, so it is initialised only if that has
    // not been done.
    if (manager_ && !manager_->IsInitialized()) manager_->Init();
    // Without a category manager summary_ stays null; EndEdit then refuses to save a summary
    // record.
    if (auto category = GetYKYJCategoryManager()) category->GetHZXMManager(summary_);
    if (summary_ && !summary_->IsInitialized()) summary_->Init();
}

TPropertyEditLink_TaxBase::~TPropertyEditLink_TaxBase() = default;

std::string TPropertyEditLink_TaxBase::ColumnCaption() const { return HeaderCaption(tree_, Column()); }

bool TPropertyEditLink_TaxBase::PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) {
    tree_ = dynamic_cast<grid::TVSTTree*>(host);
    if (!tree_) return false;
    const std::string caption = HeaderCaption(tree_, column);
    auto info = LookupOf(manager_)(caption);
    if (!info) return false;
    const auto* row = static_cast<const grid::TVSTNode*>(node);
    auto record = row && row->Data() ? queryAs<IQWT_YKYJ_TaxItem>(row->Data()) : ComPtr<IQWT_YKYJ_TaxItem>();
    std::string prop;
    info->GetPropName(prop);
    // The property may be a dotted path, and the record is asked for its first part: "A.B" checks
    // "A". Without a dot, find gives npos and substr takes the whole name.
    if (!record || !record->HasProperty(prop.substr(0, prop.find('.')))) return false;
    if (!kit::TPropertyEditLink::PrepareEdit(host, node, column)) return false;
    auto* edit = qobject_cast<kit::TQWTEdit*>(Editor());
    if (!edit) return false;
    const std::int32_t type = info->GetColumnType();
    // ZZHM and GH, the ID and staff numbers, stay plain text even in a numeric column, so the
    // two-decimal number style never applies to them.
    if ((type == 1 || type == 12) && prop != "ZZHM" && prop != "GH") {
        edit->SetInputStyle(kit::TInputStyle::ISNumber);
        edit->SetDecimalLength(2);
    } else if (type == 3) {
        edit->SetInputStyle(kit::TInputStyle::IsFloat);
        edit->SetDecimalLength(2);
    }
    // An amount cell takes what is typed as it is, or refuses it naming the column (EndEdit).
    if (edit->InputStyle() != kit::TInputStyle::ISText) edit->SetCheckedField({});
    edit->setText(host->CellText(node, column));
    // A column that is not editable still opens here, but read-only.
    edit->setReadOnly(!info->GetEditable());
    editedProperty_ = prop;
    grid::InstallNextCellKeys(edit, tree_, LookupOf(manager_));  // after the link's own filter: runs first
    return true;
}

// Returns false so that EndEdit can hand it straight back as "not ended". Showing and focusing
// again is needed because a message box may have taken the focus.
bool TPropertyEditLink_TaxBase::GoOn() {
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
    // Also ends edits that change nothing (same text, or a row without a tax record); those skip
    // the save and afterEdit_.
    auto finish = [this] {
        if (QWidget* editor = Editor()) editor->hide();
        Host()->FocusGrid();
        return true;
    };
    if (sameText(text, cell)) return finish();
    const auto* row = static_cast<const grid::TVSTNode*>(Node());
    auto record = row && row->Data() ? queryAs<IQWT_YKYJ_TaxItem>(row->Data()) : ComPtr<IQWT_YKYJ_TaxItem>();
    if (!record) return finish();
    const std::string caption = ColumnCaption();
    if (auto* amount = qobject_cast<kit::TQWTEdit*>(Editor())) {
        const QString refusal = amount->TypedRefusal(QString::fromStdString(caption).remove(QLatin1Char('*')));
        if (!refusal.isEmpty()) {
            GetUIService()->ShowInfo(refusal.toStdString(), 0);
            return GoOn();
        }
    }
    try {
        std::string sdxm;
        record->GetSDXM(sdxm);
        // The record's type picks the manager, and creating, setting, saving and reading the error
        // must all use that same one.
        const bool isSummary = static_cast<bool>(record.as<IQWT_YKYJ_TaxItemHZXM>());
        ComPtr<IQWT_YKYJ_TaxItem> edited;
        if (isSummary) {
            if (!summary_) return GoOn();
            summary_->NewTaxItem(edited, sdxm);
        } else {
            manager_->NewTaxItem(edited, sdxm);
        }
        if (!edited) return GoOn();
        // All changes go to this copy, so the grid's record keeps its old values when a later step
        // refuses or throws.
        edited->CopyFrom(record.get());
        if (isSummary) {
            // For an edited SRE the tag reads "SRE|ZYKCJZE".
            edited->SetTagValue("COL_USERCHANGE", editedProperty_ + "|" + "ZYKCJZE");
            edited->SetTagValue("SAVETYPE", "UPDATE");
            summary_->SetTextByColumnName(edited.get(), caption, text);
        } else {
            manager_->SetTextByCaption(edited.get(), caption, text);
        }
        // MSSD is set before Calc so that the recalculation works with the new value.
        if (sdxm == "9999" && caption == "收入") {
            edited->SetMSSD(ExemptQuarter(edited->GetSRE()));
        } else if (sdxm == "0114" && editedProperty_ == "SRE") {
            if (auto pension = edited.as<IQWT_YKYJ_TaxItemSSDYXSYYLJ>()) edited->SetMSSD(pension->CalcMSSD());
        }
        edited->Calc("");
        if (edited->Verify("") == -1) {
            std::string json;
            edited->GetErrorMsg(json);
            // A failed check is not final: when the message returns 0, the edit goes on to the
            // save.
            if (viewfw::ShowJSONResultMessage(caption, json) != 0) return GoOn();
        }
        if (!isSummary) {
            if (auto wages = manager_.as<IQWT_YKYJ_TaxItemManagerGZXJ>()) {
                if (wages->CheckZxfjkcChanged(0, edited.get(), record.get()) == 1) {
                    ComPtr<IErrorInfo> e;
                    // The manager's error info carries the question here, not an error; declining
                    // it keeps the editor open with nothing saved.
                    manager_->GetErrorInfo(e);
                    std::string question;
                    if (e) e->GetErrorMsg(question);
                    if (!GetUIService()->Confirm(question, 0)) return GoOn();
                }
            }
        }
        std::string options = "SAVETYPE=UPDATE;";
        const std::int32_t saved =
            isSummary ? summary_->SaveObject(edited.get(), options) : manager_->SaveObject(edited.get(), options);
        if (saved != 0) {
            ComPtr<IErrorInfo> e;
            if (isSummary)
                summary_->GetErrorInfo(e);
            else
                manager_->GetErrorInfo(e);
            viewfw::ShowResultMessage("报表编辑：", e.get(), "关闭");
            return GoOn();
        }
        record->CopyFrom(edited.get());
        Host()->InvalidateNode(Node());
        if (afterEdit_) afterEdit_(true);
        return finish();
    } catch (const std::exception& e) {
        // A value the record refuses: its setters name the property, the clerk sees the column.
        GetUIService()->ShowInfo(viewfw::CellRefusalText(e.what(), caption), 0);
        return GoOn();
    }
}

void TPropertyEditLink_TaxBase::MoveToNextEditable(grid::TVSTTree* tree, IQWT_YKYJ_TaxItemManager* manager) {
    grid::MoveToNextEditable(tree, LookupOf(ComPtr<IQWT_YKYJ_TaxItemManager>(manager)));
}

}  // namespace qwt::wagetax::views
