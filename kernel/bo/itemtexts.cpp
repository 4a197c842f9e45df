#include "kernel/bo/itemtexts.h"

#include "kernel/getters.h"

namespace qwt {

std::string ItemMonthText(const std::string& text) {
    if (text.size() != 6) return text;
    return text.substr(0, 4) + "年" + text.substr(4, 2) + "月";
}

ComPtr<INsrItems> NewRegisterPayeeList() {
    ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
    ComPtr<INsrItems> list;
    if (register_) register_->NewNsrItems(list);
    return list;
}

}  // namespace qwt
