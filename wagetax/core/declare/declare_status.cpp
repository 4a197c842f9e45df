#include "wagetax/core/declare/declare_status.h"

#include <exception>
#include <random>
#include <string>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

int DeclareRandomStep() {
    static std::minstd_rand engine{std::random_device{}()};
    return static_cast<int>(engine() % 10);
}

void DiscardStaleDeclareStatusTemporary() {
    constexpr const char* kTag = "[TYKYJDeclareManager.Init]";
    try {
        const std::string file = DeclareStatusFileName();
        if (!DiscardStaleTemporary(file)) LogInfo(std::string(kTag) + "申报状态文件的临时文件正在使用：" + file);
    } catch (const std::exception& e) {
        LogError(std::string(kTag) + e.what());
    }
}

DeclareBusyState::DeclareBusyState() {
    try {
        ComPtr<IShareDataInf> indicator;
        GetBusyIndicator(indicator);
        if (indicator) indicator->SetBusyState(4);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJDeclareManager]") + e.what());
    }
}

DeclareBusyState::~DeclareBusyState() {
    try {
        ComPtr<IShareDataInf> indicator;
        GetBusyIndicator(indicator);
        if (indicator) indicator->SetBusyState(5);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJDeclareManager]") + e.what());
    }
}

}  // namespace qwt::wagetax
