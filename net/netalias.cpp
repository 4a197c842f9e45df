/*
 * Translates service codes into older action codes through a fixed table, and posts usage
 * statistics for whichever manager is passed in. InitActionAlias turns the table into texts in a
 * list that the caller owns, and LookupActionAlias searches that list, so a list that was never
 * filled translates nothing. SendHotTrackThrough does not use the table: it passes the action code
 * on exactly as given and drives one exchange, from a new request object to the parsed answer,
 * through the INetManager interface.
 */
#include "net/netalias.h"

#include <array>
#include <exception>
#include <stdexcept>
#include <utility>

#include "kernel/intf/net.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "net/netjsoncore.h"

namespace qwt {

namespace {

// Newer service code, then the older action code under which "Action.ini" keeps its settings.
constexpr std::array<std::pair<const char*, const char*>, 59> kAliases{{
    {"NL001", "J034"}, {"NL002", "J069"}, {"NL003", "J071"}, {"NL004", "J072"}, {"NL005", "J157"},
    {"NL006", "J156"}, {"NL007", "J158"}, {"NL008", "J159"}, {"NL009", "J174"}, {"NL010", "J116"},
    {"NL011", "J177"}, {"NP001", "J139"}, {"NP002", "J130"}, {"NP003", "J154"}, {"NP004", "J146"},
    {"NP005", "J162"}, {"ND001", "J134"}, {"ND002", "J135"}, {"ND003", "J136"}, {"ND004", "J138"},
    {"ND005", "J137"}, {"NM001", "J142"}, {"NM002", "J147"}, {"NM003", "J143"}, {"NM004", "J144"},
    {"NM005", "J173"}, {"NM006", "J140"}, {"NM007", "J141"}, {"NM008", "J160"}, {"NM010", "J176"},
    {"NQ001", "J093"}, {"NQ002", "J092"}, {"NO001", "J155"}, {"NO002", "J114"}, {"NO003", "J113"},
    {"NO004", "J115"}, {"NO005", "J059"}, {"NO006", "J161"}, {"NO007", "J150"}, {"NO008", "J151"},
    {"NR001", "J096"}, {"NR002", "J095"}, {"NR003", "J110"}, {"NR004", "J152"}, {"NR005", "J098"},
    {"NR006", "J090"}, {"NR007", "J091"}, {"NR008", "J153"}, {"NR009", "J097"}, {"NR010", "J128"},
    {"NM009", "J148"}, {"NR011", "J178"}, {"NA001", "J167"}, {"NA002", "J168"}, {"NA003", "J169"},
    {"NA004", "J170"}, {"NA005", "J171"}, {"NA006", "J172"}, {"NA007", "J175"},
}};

}  // namespace

void InitActionAlias(std::vector<std::string>& aliases) {
    aliases.clear();
    aliases.reserve(kAliases.size());
    for (const auto& [newer, older] : kAliases) aliases.push_back(Format("%s=%s", newer, older));
}

// The search is linear and the first matching entry wins; an entry without '=' is skipped. For
// "ND002=J135" the '=' stands at position 5, so the code "nd002" matches the first five characters
// and the result is the text from position 6 on, "J135".
std::string LookupActionAlias(const std::vector<std::string>& aliases, std::string_view code) {
    for (const auto& entry : aliases) {
        auto eq = entry.find('=');
        if (eq == std::string::npos) continue;
        if (sameText(std::string_view(entry).substr(0, eq), code)) return entry.substr(eq + 1);
    }
    return std::string(code);
}

bool SendHotTrackThrough(INetManager* manager, const std::string& actionCode, const std::string& text,
                         const std::string& className) {
    // A usage statistic that cannot go (no address configured, the server away) costs the user
    // nothing and is never retried: a supporter reads it as a warning, not as an error.
    const std::string tag = "[" + className + ".SendHotTrackData]";
    TraceScope trace(className + ".SendHotTrackData");
    try {
        if (!manager) {
            LogWarning(tag + "网络管理器不可用");
            return false;
        }
        // Serves the two failures that the manager explains itself: no request object, and a
        // nonzero HttpPost. It returns false so that the caller can log and leave in one
        // statement; without an error object only the tag is logged.
        auto logManagerError = [&] {
            ComPtr<IErrorInfo> err;
            manager->GetErrorInfo(err);
            std::string msg;
            if (err) err->GetErrorMsg(msg);
            LogWarning(tag + msg);
            return false;
        };
        ComPtr<INetInfo> info;
        manager->NewNetInfo(actionCode, info);
        if (!info) return logManagerError();
        info->SetRequestData(text);
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        if (head) head->SetRZXXDYNR(text);
        if (manager->HttpPost(info.get()) != 0) return logManagerError();
        std::string response;
        info->GetResponseData(response);
        JsonAnswer answer;
        // A completed post is not yet a success: the body must parse and its type must be
        // "SUCCESS" in any letter case. The throw lands in the catch below, so an unreadable
        // answer is logged under the same tag and ends in false, just like a refusal.
        if (!ParseJsonAnswer(response, answer)) throw std::runtime_error("局端返回信息有误。");
        if (sameText(answer.type, "SUCCESS")) return true;
        LogWarning(tag + answer.errorMessage);
    } catch (const std::exception& e) {
        LogWarning(tag + e.what());
    }
    return false;
}

}  // namespace qwt
