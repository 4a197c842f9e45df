// The run statistics after a successful declaration. The trace and log names are the ones the
// statistics have always been traced under.
#include "wagetax/core/declare/runstats.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/net.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "platform/win/runstat.h"
#include "wagetax/core/declare/declare_manager.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kRunStatTrace = "TQWT_FLSD_DeclareManager.startHotTrackZNJYMXB";

// Reads one text through a getter given as a member pointer; a null object gives an empty string,
// so a missing agent record leaves its fields empty.
template <class Object, class Getter>
std::string textOf(Object* object, Getter getter) {
    std::string out;
    if (object) (object->*getter)(out);
    return out;
}

}  // namespace

RunStatFacts GatherRunStatFacts(IQWT_DeclareInfo* info, const std::string& programFolder) {
    RunStatFacts facts;
    facts.programFolder = programFolder;
    facts.areaCode = win::ReadAreaCode(programFolder);
    auto agent = GetGlobalKjywrInfo();
    facts.agentDjxh = textOf(agent.get(), &IKjywrInfo::GetDJXH);
    facts.agentBmbh = textOf(agent.get(), &IKjywrInfo::GetBMBH);
    if (auto period = GetGlobalSystemBusinessInfo()) period->GetSDYF(facts.month);
    if (auto platform = GetPlatformManager()) {
        platform->GetRegionCode(facts.regionCode);
        platform->GetOSVersion(facts.osVersion);
        platform->GetServicePack(facts.servicePack);
        platform->GetWindowsVersion(facts.windowsVersion);
        platform->GetMacAddress(facts.mac);
        // The second flag is asked for only when the first is false.
        facts.runStatFlag = platform->GetRunStatFlag() || platform->GetRunStatFallbackFlag();
    }
    facts.payees = info ? info->GetSBRS() : 0;
    facts.programName = win::GetExeName();
    facts.fileKey = GetGlobalFileKey();
    return facts;
}

nlohmann::ordered_json BuildRunStatistics(const RunStatFacts& facts, TDateTime at) {
    // The ordered kind keeps keys as they are first assigned, so the order of the lines below is
    // the order in the JSON text; a plain json object would sort them by name.
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    data["CJDM"] = "RDCJ000000001";
    data["DWDJXH"] = facts.agentDjxh;
    data["FBMBH"] = facts.agentBmbh;
    data["SKSSYF"] = facts.month;
    data["XZQHDM"] = facts.regionCode;
    data["CZXTBBH"] = facts.osVersion;
    data["AREACODE"] = facts.areaCode;
    data["SVCPACK"] = facts.servicePack;
    data["WINVER"] = facts.windowsVersion;
    data["RUNFAILED"] = std::to_string(win::ReadRunErrorCount(facts.programFolder));
    data["MAC"] = facts.mac;
    data["QWTVER"] = win::ReadAppVersion(facts.programFolder, facts.fileKey);
    // Date and time come from the same moment, so a report made at midnight cannot pair one day's
    // date with the next day's time.
    data["XTRQ"] = dateToStr(at);
    data["XTCJSJ"] = timeToStr(at);
    data["NSRS"] = std::to_string(facts.payees);
    // Works on data itself, so keys it adds come after NSRS and before KVB.
    win::GetRunStatJSONFrom(facts.programFolder, data, facts.runStatFlag);
    data["KVB"] = "0";  // the guard service of another platform is never installed here
    data["MAINEXE"] = facts.programName;
    return data;
}

bool SendRunStatistics(IQWT_DeclareInfo* info) {
    // Outside the try so that the exit trace can name the area code; the code is empty if the
    // gathering failed.
    RunStatFacts facts;
    TraceEnter(std::string(kRunStatTrace) + " ver2");
    try {
        std::string programFolder;
        win::GetExePath(programFolder);
        facts = GatherRunStatFacts(info, programFolder);
        const nlohmann::ordered_json data = BuildRunStatistics(facts, now());
        if (auto cloud = GetGlobalNetManagerCloud()) cloud->SendHotTrackData(data.dump());
        // After the send, because BuildRunStatistics has just read this count: when a step above
        // throws, the reset is skipped and the next report still carries it.
        win::ResetRunErrorCount(facts.programFolder);
    } catch (const std::exception& e) {
        // Background: the run statistics never block or change the declaration.
        LogError(std::string("[") + kRunStatTrace + "]" + e.what());
    }
    TraceExit(std::string(kRunStatTrace) + " sAreaCode = " + facts.areaCode);
    return true;
}

// The namespace is needed: the bare name would find this member first and call itself without end.
bool TYKYJDeclareManager::SendRunStatistics(IQWT_DeclareInfo* info) { return wagetax::SendRunStatistics(info); }

}  // namespace qwt::wagetax
