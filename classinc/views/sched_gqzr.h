#pragma once
// The equity-transfer schedule of classified income: the shared schedule list and editor
// (viewfw/gqzrlist.h, gqzreditor.h) on this family's manager, month and editor function.
#include <QWidget>
#include <cstdint>

#include "viewfw/gqzreditor.h"
#include "viewfw/gqzrlist.h"

namespace qwt::classinc::views {

const viewfw::sched::TGQZRFamily& FLSDEquityFamily();

class Tfrm_GQZRFBMain : public viewfw::sched::TGQZRListBase {
    Q_OBJECT
public:
    explicit Tfrm_GQZRFBMain(QWidget* parent = nullptr);
};

class Tfrm_GQZRFBEditor : public viewfw::sched::TGQZREditorBase {
    Q_OBJECT
public:
    Tfrm_GQZRFBEditor(std::intptr_t preHandle, int index, QWidget* parent = nullptr);
};

}  // namespace qwt::classinc::views
