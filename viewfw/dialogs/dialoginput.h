#pragma once
// A snapshot of everything the user can enter in a dialog, taken when it opens and again before
// it closes: the two texts differ exactly when some input changed.
#include <string>

class QWidget;

namespace qwt::viewfw {

// Walks Dialog's controls in order and appends, for visible ones only: the text of each kit edit
// and combo box, the caption of each label whose caption begins with "lb" (letter case ignored),
// the text of each search box, "是" or "否" for each kit check box and radio button, the date of
// each date picker as "YYYYMMDD", and the four level texts of each cascading list picker.
void GetDialogInputText(QWidget* dialog, std::string& text);

}  // namespace qwt::viewfw
