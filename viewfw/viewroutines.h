#pragma once
// Plain routines many views share: fill-state captions, the please-choose prompt, showing result
// objects and JSON result lists, and moving a grid's selection row by row.
#include <string>

#include "kernel/intf/businessobject.h"

class QAbstractItemView;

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

}  // namespace qwt::viewfw
