/*
 * Creates a dialog button of fixed size that its parent, when one is given, owns and deletes.
 */
#include "viewfw/dialogs/dlgbutton.h"

namespace qwt::viewfw {

kit::TQWTSpeedButton* NewDialogButton(QWidget* parent, const char* caption, QSize size, kit::TModalButtonKind kind) {
    auto* b = new kit::TQWTSpeedButton(parent);
    b->SetCaption(QString::fromUtf8(caption));
    b->SetButtonKind(kind);
    b->setFixedSize(size);
    return b;
}

}  // namespace qwt::viewfw
