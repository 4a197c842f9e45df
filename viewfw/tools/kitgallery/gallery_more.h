#pragma once
// The second half of the kit gallery's form: the check boxes, the search box, the date fields, the
// cascading picker, the Unicode edit and the self-drawn scroll bars, each with a short label.
class QWidget;

void AddMoreControls(QWidget* page);
