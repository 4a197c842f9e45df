#pragma once
// The month's equity-transfer schedule of non-resident income: the shared schedule list
// (viewfw/gqzrlist.h) on this family's manager, month and editor.
#include <QWidget>

#include "viewfw/gqzrlist.h"

namespace qwt::nonres::views {

using viewfw::sched::kClearLostRows;

// The non-resident side of the equity-transfer views.
const viewfw::sched::TGQZRFamily& NonresEquityFamily();

class Tfrm_GQZRFBMain : public viewfw::sched::TGQZRListBase {
    Q_OBJECT
public:
    explicit Tfrm_GQZRFBMain(QWidget* parent = nullptr);
};

}  // namespace qwt::nonres::views
