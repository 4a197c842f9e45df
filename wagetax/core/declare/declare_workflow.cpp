// The common guard of the declaration workflow and its log lines: the record must be one of
// comprehensive income, its state must allow the action, and its month must be one the system
// still handles.
#include <string>

#include "kernel/db/declarestore.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_support.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

// One operation's texts and conditions. nilText becomes the error for a null record; nilLog goes
// to the log, followed by nilText unless nilLogAlone is set. monthStep switches on the
// earliest-month check.
struct WorkflowRule {
    const char* name;
    const char* nilText;
    const char* nilLog;
    bool nilLogAlone;  // the nil log text stands alone, without the error message
    TDeclareAction action;
    const char* refusal;
    bool monthStep;
};

// op is used directly as the index, so the rows must follow the order of the WorkflowOp values; a
// new operation needs its row at the matching position.
const WorkflowRule& workflowRule(int op) {
    static const WorkflowRule rules[] = {
        {"Declare", "参数异常。", "TYKYJDeclareManager.Declare ADeclareInfo = nil，提示：", false,
         TDeclareAction::daDeclare, "当前申报记录不可执行申报操作。", true},
        {"FeedBack", "参数异常。", "TYKYJDeclareManager.FeedBack 参数ADeclareInfo = nil。", true,
         TDeclareAction::daFeedback, "当前申报记录不能执行获取反馈操作。", true},
        {"InvalidDeclare", "作废申报参数异常。", "TYKYJDeclareManager.InvalidDeclare ADeclareInfo = nil，提示：", false,
         TDeclareAction::daCancel, "当前申报记录不可执行作废操作。", true},
        {"StartAmend", "启动更正参数异常，请联系主管税务机关。",
         "TYKYJDeclareManager.StartAmend ADeclareInfo = nil，提示：", false, TDeclareAction::daStartAmend,
         "当前申报记录不可执行更正操作。", true},
        {"RevokeAmend", "撤销更正参数异常，请联系主管税务机关。",
         "TYKYJDeclareManager.RevokeAmend ADeclareInfo = nil，提示：", false, TDeclareAction::daRevokeAmend,
         "当前所得月份申报数据不可执行撤销更正操作。", false},
    };
    return rules[op];
}

}  // namespace

// Stops at the first failed check with error_ set, and fills progress only on success. The null
// check has to come first because the later ones call into the record.
bool TYKYJDeclareManager::guardWorkflow(WorkflowOp op, IQWT_DeclareInfo* info, IProgressView* given,
                                        ComPtr<IProgressView>& progress) {
    const WorkflowRule& rule = workflowRule(static_cast<int>(op));
    if (!info) {
        error_->SetError(1, rule.nilText);
        LogError(rule.nilLogAlone ? std::string(rule.nilLog) : std::string(rule.nilLog) + rule.nilText);
        return false;
    }
    // Tells the family by the interface the record implements, not by any value stored in it.
    if (!queryAs<IYKYJDeclareInfo>(info)) {
        error_->SetError(1, "参数异常。");
        LogError(std::string(kDeclareTag) + rule.name + " ADeclareInfo未实现预扣预缴申报信息类型。");
        return false;
    }
    // The allowed actions are a bit set: a record that allows only declaring and cancelling gives
    // 0 for the feedback bit and is refused.
    if ((info->GetAllowedActions() & declareActionBit(rule.action)) == 0) {
        error_->SetError(1, rule.refusal);
        LogRefusedAction(info, rule.action);
        return false;
    }
    if (rule.monthStep) {
        std::string sdyf;
        info->GetSDYF(sdyf);
        // Comparing text works because both sides are six-digit yyyyMM: "201908" sorts below and
        // is refused, "201909" passes. An empty month also sorts below.
        if (sdyf < "201909") {
            error_->SetError(1, "系统当前不支持2019年8月及之前属期的申报表操作。");
            return false;
        }
    }
    if (given) {
        progress = ComPtr<IProgressView>(given);
    } else {
        // Without a view from the caller a default one stands in, so the workflow can report
        // progress without testing for null.
        auto none = makeCom<TDefaultProgressView>();
        progress = ComPtr<IProgressView>(static_cast<IProgressView*>(none.get()));
    }
    return true;
}

// Only logs; the text for the user was already set from the rule.
void TYKYJDeclareManager::LogRefusedAction(IQWT_DeclareInfo* info, TDeclareAction action) {
    LogError(RefusedDeclareActionText(info, action));
}

bool TYKYJDeclareManager::writeOperationLog(IQWT_DeclareInfo* info, const char* action) {
    return WriteDeclareOperationLog(YkyjDeclareFamily(), info, action);
}

}  // namespace qwt::wagetax
