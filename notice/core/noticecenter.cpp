/*
 * Turns the host's codes, parameter texts and notice interfaces into plain values that a page or
 * dialog can show. A list request runs from ListTypesOf into LoadTypedNotices, and the loaded
 * items are then read cell by cell through NoticeCellText. A detail starts from parameter text or
 * from a loaded item and ends as the same NoticeDetail. Nothing is kept between calls: the caller
 * holds the list and the error text.
 */
#include "notice/core/noticecenter.h"

#include "kernel/intf/businessobject.h"
#include "kernel/rtl/shellparams.h"
#include "kernel/rtl/text.h"

namespace qwt::notice {

NoticeFunction NoticeFunctionOf(std::string_view code) {
    if (code == "12-01-01-00") return NoticeFunction::Arrived;
    if (code == "12-01-02-00") return NoticeFunction::List;
    if (code == "12-01-04-00") return NoticeFunction::Detail;
    return NoticeFunction::Unknown;
}

std::vector<std::string> ListTypesOf(const std::string& params) {
    std::vector<std::string> types;
    // Pieces are trimmed and blank ones dropped: "ZYSS;FXTS; XSXZ;;" gives ZYSS, FXTS and XSXZ.
    for (const auto& t : split(shell::GetParamValue(params, "xxlx"), ";", true)) {
        const std::string code = trim(t);
        if (!code.empty()) types.push_back(code);
    }
    return types;
}

std::string NoticeTypeName(const std::string& type) {
    if (type == "FXTS") return "风险提示";
    if (type == "XSXZ" || type == "QYSDSXSXZ") return "线上询证";
    if (type == "QYSDSHC") return "企业所得税核查";
    return "异议申诉";
}

std::string NoticeCellText(INoticeItem* item, std::string_view field) {
    if (!item) return {};
    std::string text;
    if (field == "XXLX") {
        item->GetTypeCode(text);
        return NoticeTypeName(text);
    }
    // A field that is none of the three leaves the text empty, so its cell stays blank.
    if (field == "BT") item->GetTitle(text);
    else if (field == "SJ") item->GetTime(text);
    return text;
}

NoticeDetail NoticeDetailOf(const std::string& params) {
    return {shell::GetParamValue(params, "bt"), shell::GetParamValue(params, "sj"),
            shell::GetParamValue(params, "xxlx"), shell::GetParamValue(params, "xxnr")};
}

NoticeDetail NoticeDetailOf(INoticeItem* item) {
    NoticeDetail d;
    if (!item) return d;
    item->GetTitle(d.title);
    item->GetTime(d.time);
    item->GetTypeCode(d.type);
    item->GetContent(d.content);
    return d;
}

std::int32_t LoadTypedNotices(INoticeManager* manager, const std::vector<std::string>& types,
                              ComPtr<INoticeItems>& out, std::string& error) {
    out = nullptr;
    error.clear();
    if (!manager) {
        error = "创建消息中心管理接口失败！";
        return -1;
    }
    ComPtr<INoticeCondition> condition;
    manager->NewCondition(condition);
    manager->NewNoticeItems(out);
    if (!condition || !out) {
        error = "消息中心不提供消息列表。";
        out = nullptr;
        return -1;
    }
    condition->SetTypes(join(types, ";"));
    // A failed load leaves out holding the new list, unlike the failures above, so callers must go
    // by the return value.
    if (manager->LoadNotices(condition.get(), out.get()) != 0) {
        ComPtr<IErrorInfo> info;
        manager->GetErrorInfo(info);
        if (info) info->GetErrorText(error);
        // The manager's own reason comes first; this text fills in when there is no error object
        // or its text is empty.
        if (error.empty()) error = "加载消息失败。";
        return -1;
    }
    return 0;
}

}  // namespace qwt::notice
