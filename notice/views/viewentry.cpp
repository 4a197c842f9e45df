/*
 * Routes a host call by its function code: the code is classified first, then the parameter text
 * goes to the list page or the detail dialog, while an arrival only logs the pending count.
 */
#include "notice/views/viewentry.h"

#include <string>

#include "kernel/log.h"
#include "notice/core/noticecenter.h"
#include "notice/views/noticedetail.h"
#include "notice/views/noticelist.h"
#include "viewfw/dialogs/invitedlg.h"

std::intptr_t InternalViewCenter(std::intptr_t, const char* funcCode, const char* params) {
    namespace notice = qwt::notice;
    if (!funcCode) return -1;
    // std::string cannot be built from a null pointer, so missing params become empty text.
    const std::string text = params ? params : "";
    switch (notice::NoticeFunctionOf(funcCode)) {
        case notice::NoticeFunction::Arrived: {
            auto manager = qwt::viewfw::GetNoticeManager();
            qwt::LogInfoFmt("[InternalViewCenter]消息中心有待处理事项%d条", manager ? manager->GetMessageCount() : 0);
            return 0;
        }
        case notice::NoticeFunction::List:
            return notice::views::ShowNoticeList(text);
        case notice::NoticeFunction::Detail:
            notice::views::ShowNoticeDetail(notice::NoticeDetailOf(text));
            return 0;
        case notice::NoticeFunction::Unknown:
            break;
    }
    return -1;
}
