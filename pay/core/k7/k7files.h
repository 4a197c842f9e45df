#pragma once
// The entries of the XML channel's files read into batches, apart from the service so that they
// can be read on their own (fuzz/). Each raises PayRefusal on an amount present but unreadable,
// an amount owed below zero or a total past the range of money; the caller refuses the file.
#include <pugixml.hpp>

#include "kernel/intf/pay.h"

namespace qwt::pay {

// One levy entry of the deduction feedback file into its batch (its ticket, text, deducted amount
// and detail lines); true when the entry was deducted (return code "000").
bool ApplyFeedbackEntry(const pugi::xml_node& entry, ITaxPayK7PCItem* batch);
// One line of the arrears file: a new detail line of the batch, added into the batch's totals.
void AddArrearsLine(const pugi::xml_node& line, ITaxPayK7PCItem* batch);

}  // namespace qwt::pay
