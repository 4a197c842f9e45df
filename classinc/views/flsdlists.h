#pragma once
// The lists of the four classified-income items on the family's list: each binds its manager, its
// code and its editor. The makers the entry calls (viewentry.h) live in flsdlists.cpp.
#include <QWidget>
#include <cstdint>
#include <functional>

#include "classinc/views/ciaccess.h"
#include "classinc/views/flsdlist_base.h"

namespace qwt::classinc::views {

// A list of an item's manager with its editor, told of its caller's window (0: none); raises when
// the manager cannot be had.
TfrmFLSDListBase* MakeFLSDList(FLSDItemKind kind, std::intptr_t notifyHandle);

// Puts another editor in place of the item editors for the lists' own tests; an empty one gives
// the editors back.
void SetFLSDEditRunner(FLSDEditRunner runner);

// Runs the item's editor modally on a record (none when adding) in a mode; true when saved.
bool ExecuteFLSDEditor(FLSDItemKind kind, const ComPtr<IQWT_FLSD_TaxItemManager>& manager,
                       const ComPtr<IQWT_FLSD_TaxItem>& record, std::int32_t mode,
                       std::function<void(bool)> onSaved, QWidget* parent);

}  // namespace qwt::classinc::views
