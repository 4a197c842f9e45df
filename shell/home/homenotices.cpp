// The home page's two warnings: the month's undeclared returns and unpaid tax (asked of the tax
// servers at most once a day per company and month) and the flagged-agent messages.
#include <QDate>
#include <nlohmann/json.hpp>
#include <set>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/net.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "shell/home/homepage.h"
#include "shell/home/monthpicker.h"

namespace qwt::shell::home {

namespace homenotices_impl {

using notice_json = nlohmann::ordered_json;

constexpr const char* kDueListCode = "NQ004";
constexpr const char* kUndeclaredAndUnpaid = "     当前税款所属月份存在未申报和未缴税的情况，请及时确认和处理。";
constexpr const char* kUnpaidOnly = "     当前税款所属月份存在未缴税的情况，请及时确认和处理。";
constexpr const char* kUndeclaredOnly = "     当前税款所属月份存在未申报的情况，请及时确认和处理。";
constexpr const char* kNotWhiteList =
    "针对存在异议申诉属实，但仍需为其办理扣缴申报的纳税人，扣缴单位需在【人员信息采集】-【更多操作】-【扣缴申报确认】中发起确认邀请，并通知纳税人在青禾手机端或青禾平台WEB确认同意后方可办理。";
constexpr const char* kBlackList =
    "贵单位为扣缴申报高风险企业，针对需要办理扣缴申报的纳税人，扣缴单位需在申报表报送时发起确认邀请，并通知纳税人在青禾手机端或青禾平台WEB确认同意后方可办理。";

// Gives a member as text whatever its JSON type: a string comes back without its quotes, while a
// number such as 12.5 goes through dump() and becomes "12.5". A value that is no object, an absent
// member and a null all give an empty string, so the loops below need no checks of their own.
std::string JsonText(const notice_json& obj, const char* member) {
    if (!obj.is_object()) return {};
    auto it = obj.find(member);
    if (it == obj.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Returns a reference into data, or to one static empty array when the member is absent or of
// another type. Callers can loop over the result without a test, but must keep data alive while
// they do.
const notice_json& ArrayOf(const notice_json& data, const char* member) {
    static const notice_json empty = notice_json::array();
    auto it = data.find(member);
    return it != data.end() && it->is_array() ? *it : empty;
}

// Some return to declare has a tax item that no declared return has.
bool HasUndeclared(const notice_json& data) {
    // Collects the codes already declared first, so each return to declare needs one lookup. With
    // A declared and A and B to declare, B is not in the set and the answer is true. An entry
    // without a code counts as the empty code and matches only another such entry.
    std::set<std::string> declared;
    for (const auto& e : ArrayOf(data, "yisbxxlb")) declared.insert(JsonText(e, "zspmDm"));
    for (const auto& e : ArrayOf(data, "ysbxxlb"))
        if (!declared.count(JsonText(e, "zspmDm"))) return true;
    return false;
}

// One amount above zero is enough. Text that does not parse as an amount is passed over, as are
// zero and negative amounts.
bool HasUnpaid(const notice_json& data) {
    for (const auto& e : ArrayOf(data, "yjsxxlb")) {
        const auto amount = Currency::parse(trim(JsonText(e, "ybtye")));
        if (amount && *amount > Currency()) return true;
    }
    return false;
}

}  // namespace homenotices_impl

using namespace homenotices_impl;

// Sets the red line above the tiles from the server's answer for the current month. Both
// OnFinalEvent and FormActivate call it, so the day stored in the user configuration, per agent
// and month, is what limits the requests.
void Tfrm_QWTHomePage::ShowUndeclareTips() {
    TraceScope trace("Tfrm_QWTHomePage.ShowUndeclareTips");
    try {
        // Cleared before the early returns, so a notice about the month shown earlier cannot stay
        // when this call ends without an answer.
        lblTop->clear();
        const QDate now = QDate::currentDate();
        const std::string today = now.toString("yyyy-MM-dd").toStdString();
        auto agent = GetGlobalKjywrInfo();
        auto user = GetGlobalUserConfig();
        auto business = GetGlobalSystemBusinessInfo();
        if (!agent || !user || !business) return;
        std::string sdyf, kjyf;
        business->GetSDYF(sdyf);
        business->GetKJYF(kjyf);
        const std::string section = "ShowUndeclareTips" + std::to_string(agent->GetKJYWRID());
        std::string asked;
        user->ReadString(section, sdyf, "", asked);
        if (asked == today) return;
        if (sdyf > kjyf) return;
        // The day is compared as text, which works because "dd" pads to two digits: "09" sorts
        // before "12" and returns, "12" goes on. The test applies just when both months are equal;
        // a smaller sdyf is asked about on any day.
        if (sdyf == kjyf && now.toString("dd").toStdString() < "12") return;

        const QDate first = FirstDayOfMonth(sdyf);
        if (!first.isValid()) return;
        auto net = GetGlobalNetManagerCloud();
        if (!net) return;
        ComPtr<INetInfo> info;
        net->NewNetInfo(kDueListCode, info);
        if (!info) return;
        // The period runs from the first to the last day of the month. Adding a month and taking
        // off a day copes with every month length: 2024-02-01 becomes 2024-03-01, then 2024-02-29.
        notice_json body{{"skssqq", first.toString("yyyy-MM-dd").toStdString()},
                         {"skssqz", first.addMonths(1).addDays(-1).toString("yyyy-MM-dd").toStdString()},
                         {"cxlxDm", "0"}};
        info->SetRequestData(body.dump());
        // A failed post, an empty response or unreadable JSON returns without storing the day, so
        // the next call asks again.
        if (net->HttpPost(info.get()) == -1) return;
        std::string response;
        info->GetResponseData(response);
        if (response.empty()) return;
        const auto answer = ParseBoundedJson<notice_json>(response);
        if (answer.is_discarded() || !answer.is_object()) return;
        auto data = answer.find("data");
        if (data == answer.end() || !data->is_object()) {
            // A readable answer without a data object still counts as asked, so the server is left
            // alone for the rest of the day.
            user->WriteString(section, sdyf, today);
            return;
        }
        const bool undeclared = HasUndeclared(*data);
        const bool unpaid = HasUnpaid(*data);
        const char* text = undeclared && unpaid ? kUndeclaredAndUnpaid
                           : unpaid             ? kUnpaidOnly
                           : undeclared         ? kUndeclaredOnly
                                                : "";
        lblTop->setText(QString::fromUtf8(text));
        user->WriteString(section, sdyf, today);
    } catch (const std::exception& e) {
        // A notice the page shows on its own: nothing was asked for.
        LogError(std::string("[Tfrm_QWTHomePage.ShowUndeclareTips]") + e.what());
    }
}

// Flag "0" and flag "2" each have their own message and their own key under the agent's code, so
// an agent that moves from one to the other is still told once about the new state. Other flag
// values show nothing.
void Tfrm_QWTHomePage::ShowNotWhiteListEnterpriseTips() {
    TraceScope trace("Tfrm_QWTHomePage.ShowNotWhiteListEnterpriseTips");
    try {
        auto agent = GetGlobalKjywrInfo();
        auto user = GetGlobalUserConfig();
        if (!agent || !user) return;
        std::string flag, code;
        agent->GetSFMYBMDBZ(flag);
        agent->GetKJYWRBM(code);
        const char* key = flag == "0" ? "IsShowNotWhiteList" : flag == "2" ? "IsShowBlackList" : nullptr;
        if (!key) return;
        std::string shown;
        user->ReadString(code, key, "", shown);
        if (shown == "1") return;
        if (auto ui = GetGlobalUIService()) ui->ShowInfo(flag == "0" ? kNotWhiteList : kBlackList, 0);
        user->WriteString(code, key, "1");
    } catch (const std::exception& e) {
        // A notice the page shows on its own: nothing was asked for.
        LogError(std::string("[Tfrm_QWTHomePage.ShowNotWhiteListEnterpriseTips]") + e.what());
    }
}

}  // namespace qwt::shell::home
