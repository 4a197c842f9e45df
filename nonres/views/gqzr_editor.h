#pragma once
// One row of the non-resident equity-transfer schedule: the shared editor (viewfw/gqzreditor.h)
// on this family's manager and month.
#include <cstdint>
#include <string>

#include "viewfw/gqzreditor.h"

namespace qwt::nonres::views {

class Tfrm_GQZRFBEditor : public viewfw::sched::TGQZREditorBase {
    Q_OBJECT
public:
    Tfrm_GQZRFBEditor(std::intptr_t preHandle, int index, QWidget* parent = nullptr);
};

// Opens the editor for the parameter text "PreHandle=…;GQZRWYID=…": its window handle, or -1
// (logged) when the handle is 0, the id empty or no row of the month has it.
std::intptr_t ShowGQZRFBEditor(const std::string& params);

}  // namespace qwt::nonres::views
