/*
 * Builds the edit by passing its parent on to TQWTEdit.
 */
#include "viewfw/controls/unicodeedit.h"

namespace qwt::kit {

TQWTUnicodeEdit::TQWTUnicodeEdit(QWidget* parent) : TQWTEdit(parent) {}

}  // namespace qwt::kit
