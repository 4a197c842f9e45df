#pragma once
// Plain routines many views share: fill-state captions, the please-choose prompt, showing result
// objects and JSON result lists, moving a grid's selection row by row, and the named buttons and
// the title line of an embedded view.
#include <QColor>
#include <string>
#include <vector>

class QLayout;

#include "kernel/intf/businessobject.h"

class QAbstractItemView;
class QLabel;
class QPushButton;
class QWidget;

namespace qwt {
struct IUIService;
}
namespace qwt::kit {
class TQWTEdit;
}

namespace qwt::viewfw {

// Refuses an action the user started while one of the fields holds a text it refuses (longer than
// its limit, or no amount it can hold): tells the first refusal, naming the field, and puts the
// focus there, the text kept for correction. Read-only, disabled and hidden fields are passed over.
// The refusal is told through `ui`, by default the program's.
// A single field goes in a spelled-out vector: in bare braces it would be taken for the form below.
bool RefuseTypedText(const std::vector<kit::TQWTEdit*>& fields, IUIService* ui = nullptr);
// As above over every edit the form holds, in the order they were made.
bool RefuseTypedText(QWidget* form);

std::string GetFillStateText(int state);
// The colour of a declaration's state text: "待申报" grey, any text beginning with "申报成功"
// green, "申报失败" red, the three texts of work in progress ("申报处理中", "作废处理中",
// "更正处理中") blue, anything else dark grey.
QColor DeclareStateColor(const std::string& state);
// The colour of a declaration's kind: "更正申报" blue, "正常申报" green, anything else dark grey.
QColor DeclareKindColor(const std::string& kind);
// A record's check results (a JSON array of objects "PropName", "ErrorMsg", "Type") as their error
// messages, one a line (CR LF), "Hint" entries left out. A broken text is logged under `where` and
// what was joined before the break is kept.
std::string JoinCheckMessages(const std::string& json, const char* where);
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
