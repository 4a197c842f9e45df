#pragma once
// The second half of the kit gallery's form: the check boxes, the search box, the date fields, the
// cascading picker and the Unicode edit, each with a short label.
class QWidget;

void AddMoreControls(QWidget* page);
