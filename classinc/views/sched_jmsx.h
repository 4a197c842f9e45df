#pragma once
// The relief schedule of classified income: the shared relief schedule view and line editor
// (viewfw/dialogs/jmsxmgrbase.h, jmsxedit.h) on this family's relief manager.
#include <QWidget>
#include <memory>

#include "viewfw/dialogs/jmsxmgrbase.h"

namespace qwt::classinc::views {

// The classified side of the relief views; raises when the manager cannot be had.
std::shared_ptr<viewfw::sched::TJMSXFamily> NewFLSDReliefFamily();

class TfrmJMSXMgr : public viewfw::sched::TJMSXMgrBase {
    Q_OBJECT
public:
    explicit TfrmJMSXMgr(QWidget* parent = nullptr);
};

}  // namespace qwt::classinc::views
