// globalsvc: the global services plug-in. Its service units register, in this order, the
// information classes, the network managers' factories, the global-variables service and the
// code-dictionary service.
#include "codedict/unit.h"
#include "kernel/bo/querycondition.h"
#include "kernel/globalvars/unit.h"
#include "kernel/info/commonunit.h"
#include "kernel/info/descriptors.h"
#include "kernel/info/errorinfo.h"
#include "kernel/plugin.h"
#include "net/netregister.h"

namespace qwt {

void PluginServiceUnits(void (*add)(const ServiceUnit& unit)) {
    add({&RegisterCommonInfoClasses, &UnregisterCommonInfoClasses});
    add({&RegisterNetManagers, &UnregisterNetManagers});
    add({&RegisterGlobalVarsClass, &UnregisterGlobalVarsClass});
    add({&RegisterCodeDictClass, &UnregisterCodeDictClass});
}

}  // namespace qwt

// Object factories other libraries resolve by name through the service factory.
extern "C" {
__attribute__((visibility("default"))) void NewErrorInfo(qwt::IErrorInfo** out) { qwt::NewErrorInfoImpl(out); }
__attribute__((visibility("default"))) void NewQueryCondition(qwt::IQueryCondition** out) {
    qwt::NewQueryConditionImpl(out);
}
__attribute__((visibility("default"))) void NewPrintInfo(qwt::IPrintInfo** out) { qwt::NewPrintInfoImpl(out); }
}
