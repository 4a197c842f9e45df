#pragma once
// The main view of classified income: three steps as guide buttons. Step 1 lists the income items
// of the month with their persons and totals and opens each item's list or clears its month; step
// 2 lists the schedules with their fill state; step 3 docks the declaration view. Business work is
// the core's.
#include <cstdint>

#include "viewfw/baseforms.h"

namespace qwt::classinc::views {

class TFrmFLSDMgr : public viewfw::Tfrm_CustomedViewer {
    Q_OBJECT
public:
    explicit TFrmFLSDMgr(QWidget* parent = nullptr);
    ~TFrmFLSDMgr() override;
};

}  // namespace qwt::classinc::views
