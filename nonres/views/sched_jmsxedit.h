#pragma once
// The detail lines of one relief summary of the non-resident schedule: the shared line editor
// (viewfw/dialogs/jmsxedit.h) on this family's relief manager.
#include <functional>
#include <memory>

#include "kernel/intf/nonressched.h"
#include "viewfw/dialogs/jmsxedit.h"

namespace qwt::nonres::views {

// The non-resident side of the relief views; raises when the manager cannot be had.
std::shared_ptr<viewfw::sched::TJMSXFamily> NewNonresReliefFamily();

class TfrmFJMJMSXEdit : public viewfw::sched::TJMSXEditBase {
    Q_OBJECT
public:
    TfrmFJMJMSXEdit(int mode, IQWT_FJM_JMSummarys* list, int index, std::function<void()> callback,
                    QWidget* parent = nullptr);
};

// Opens the editor modally on the summary at index of list; index follows the paging, saved is
// set when any save succeeded.
void ShowFJMJMSXEdit(int mode, IQWT_FJM_JMSummarys* list, int& index, std::function<void()> callback, bool& saved);

}  // namespace qwt::nonres::views
