#pragma once
// The edit dialogs of the non-resident income types, opened by their list views (and by the
// month's end-to-end path) through one function: the income type's short name picks the dialog.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/nonres.h"
#include "kernel/intf/nonresmgr.h"

namespace qwt::nonres::views {

class TfrmFJMEditBase;

// Makes the dialog of an income type ("WJRZCGZXJ", "WJRYSYJJ", "JCLDHTYCXBC", "GPQQXQSR", "LWBC",
// "GCSD", "TXQSYFSD", "LGH", "QTCCZL", "CCZRSD", "ORSD", and those registered below); none for a
// type without one.
std::unique_ptr<TfrmFJMEditBase> NewFJMEditDialog(const std::string& sdxmType, QWidget* parent = nullptr);

// A dialog maker of a type built elsewhere (the one-off bonus and pension dialogs); a later
// registration of the same type replaces the earlier one.
using FJMEditDialogMaker = std::function<std::unique_ptr<TfrmFJMEditBase>(QWidget* parent)>;
void RegisterFJMEditDialog(const std::string& sdxmType, FJMEditDialogMaker maker);

// Opens the type's dialog modally on the manager and the list's record (none when adding) in
// mode 0 add, 1 modify or 2 view; onSaved(isUpdate) runs after each save inside the dialog.
// True when at least one record was saved; false also when the type has no dialog.
bool ExecuteFJMEditDialog(const std::string& sdxmType, const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                          const ComPtr<IQWT_FJM_TaxItem>& record, std::int32_t mode,
                          std::function<void(bool isUpdate)> onSaved = {}, QWidget* parent = nullptr);

// The same with the type taken from the manager's interface.
std::string FJMTypeOfManager(IQWT_FJM_TaxItemManager* manager);
bool OpenFJMItemEditor(const ComPtr<IQWT_FJM_TaxItemManager>& manager, const ComPtr<IQWT_FJM_TaxItem>& record,
                       std::int32_t mode, std::function<void(bool isUpdate)> onSaved = {}, QWidget* parent = nullptr);

}  // namespace qwt::nonres::views
