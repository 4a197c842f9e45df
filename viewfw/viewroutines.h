#pragma once
// Plain routines many views share: fill-state captions, the please-choose prompt, showing result
// objects and JSON result lists, moving a grid's selection row by row, and the named buttons and
// the title line of an embedded view.
#include <string>

class QLayout;

#include "kernel/intf/businessobject.h"

class QAbstractItemView;
class QLabel;
class QPushButton;
class QWidget;

namespace qwt::viewfw {

std::string GetFillStateText(int state);
std::string MakeSelectPromptText(const std::string& text);
// Code 2 with a message: the message names a text file, shown in the text-file viewer and then
// deleted. Otherwise a non-empty message goes to an information box.
void ShowResultMessage(const std::string& title, IErrorInfo* result, const std::string& buttons);
// 0 when no element is an error, else -1 (also for invalid JSON). Only error lines are shown;
// a list of hints alone shows no box.
int ShowJSONResultMessage(const std::string& name, const std::string& json);

bool VSTHasFirstNode(QAbstractItemView* tree);
bool VSTGotoNextNode(QAbstractItemView* tree);
bool VSTGotoPriorNode(QAbstractItemView* tree);

// A push button with its object name (which the tests and the UI probe find it by).
QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption);
// The bold title line "lblTitle" of an embedded view, four points above the view's font.
QLabel* ViewTitleLabel(QWidget* parent, const char* text);
// The layout of an embedded list page, top to bottom: its title, its row of commands, the panel
// "pnlGrid" that holds the grid and takes the height, its count line. Returns the panel.
QWidget* LayOutListPage(QWidget* page, QLabel* title, QLayout* commands, QLabel* count);

}  // namespace qwt::viewfw
