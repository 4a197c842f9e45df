#pragma once
// The gallery's second page of controls, filled by the kit's other controls' owner.
class QWidget;

void AddMoreControls(QWidget* page);
