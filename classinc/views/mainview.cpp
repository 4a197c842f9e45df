#include "classinc/views/mainview.h"

#include "classinc/views/viewentry.h"

namespace qwt::classinc::views {

TFrmFLSDMgr::TFrmFLSDMgr(QWidget* parent) : Tfrm_CustomedViewer(parent) {
    setObjectName("FrmFLSDMgr");
}

TFrmFLSDMgr::~TFrmFLSDMgr() = default;

// The main view of classified income, owned by nobody until the host embeds it.
QWidget* CreateFLSDMgr(std::intptr_t) { return new TFrmFLSDMgr(nullptr); }

}  // namespace qwt::classinc::views
