#pragma once
// One notice of the message centre ("消息详情", function "12-01-04-00"): its title, type, time
// and content, read only, with a close button. A dialog over the main window: the page the user
// came from stays where it was.
#include "notice/core/noticecenter.h"
#include "viewfw/baseforms.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qwt::notice::views {

class TFrm_NoticeDetail : public viewfw::Tfrm_CustomedDlg {
    Q_OBJECT
public:
    explicit TFrm_NoticeDetail(const NoticeDetail& notice, QWidget* parent = nullptr);
    ~TFrm_NoticeDetail() override;

    // The controls (owned by the dialog), named for the tests.
    QLabel* lblTitle;
    QLabel* lblType;
    QLabel* lblTime;
    QPlainTextEdit* memContent;
    QPushButton* btnClose;
};

// Shows the notice over the main window without waiting for it to close (it frees itself then);
// the dialog.
TFrm_NoticeDetail* ShowNoticeDetail(const NoticeDetail& notice);

}  // namespace qwt::notice::views
