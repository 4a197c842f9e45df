#pragma once
// The schedules' export options: the dialog every family's schedules share.
#include "viewfw/dialogs/exportfbinfo.h"

namespace qwt::wagetax::views {
using viewfw::ShowExportFBOption;
using viewfw::Tfrm_ExportFBInfo;
}  // namespace qwt::wagetax::views
