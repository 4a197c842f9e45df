// The equity-transfer schedule editor of non-resident income.
#include "nonres/views/gqzr_editor.h"

#include "nonres/views/gqzr_main.h"

namespace qwt::nonres::views {

// The family is a function static, so the reference stays valid while editors are open.
Tfrm_GQZRFBEditor::Tfrm_GQZRFBEditor(std::intptr_t preHandle, int index, QWidget* parent)
    : viewfw::sched::TGQZREditorBase(NonresEquityFamily(), preHandle, index, parent) {}

// The shared opener reads the parameter text; the factory only decides which editor class is
// built.
std::intptr_t ShowGQZRFBEditor(const std::string& params) {
    return viewfw::sched::OpenGQZREditor(NonresEquityFamily(), params, [](std::intptr_t preHandle, int index) {
        return new Tfrm_GQZRFBEditor(preHandle, index);
    });
}

}  // namespace qwt::nonres::views
