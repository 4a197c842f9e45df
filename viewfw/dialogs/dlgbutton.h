#pragma once
// The push button of the shared dialogs' bars: the kit's speed button with a caption, a size
// and a kind.
#include <QSize>

#include "viewfw/controls/speedbutton.h"

namespace qwt::viewfw {

kit::TQWTSpeedButton* NewDialogButton(QWidget* parent, const char* caption, QSize size,
                                      kit::TModalButtonKind kind = kit::TModalButtonKind::mbkNormal);

}  // namespace qwt::viewfw
