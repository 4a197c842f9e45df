#pragma once
// The notice centre's decisions, free of widgets: which of its functions a host code names, the
// notices a list page shows and the texts of its cells, and the notice a detail dialog shows.
// The notices are the host's message centre's (INoticeManager); the views only show them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/notice.h"

namespace qwt::notice {

// The host codes of the notice centre, compared as whole texts.
enum class NoticeFunction {
    Unknown,
    Arrived,  // "12-01-01-00": new notices arrived; the home page lists them itself, nothing opens
    List,     // "12-01-02-00": the list page
    Detail,   // "12-01-04-00": one notice in a dialog
};
NoticeFunction NoticeFunctionOf(std::string_view code);

// The type codes a list request names ("xxlx" of its parameter text, joined by ";"); none when
// it names none, which lists every type.
std::vector<std::string> ListTypesOf(const std::string& params);

// "风险提示", "线上询证", "企业所得税核查", and "异议申诉" for every other type.
std::string NoticeTypeName(const std::string& type);

// What the list page shows in a column: "XXLX" the type's name, "BT" the title, "SJ" the time.
std::string NoticeCellText(INoticeItem* item, std::string_view field);

// One notice as the detail dialog shows it.
struct NoticeDetail {
    std::string title;
    std::string time;
    std::string type;
    std::string content;
};
// From the parameter text of a host request ("bt", "sj", "xxlx", "xxnr").
NoticeDetail NoticeDetailOf(const std::string& params);
NoticeDetail NoticeDetailOf(INoticeItem* item);

// The kept notices of the types into out (a new list); 0, or -1 with the reason in error.
std::int32_t LoadTypedNotices(INoticeManager* manager, const std::vector<std::string>& types,
                              ComPtr<INoticeItems>& out, std::string& error);

}  // namespace qwt::notice
