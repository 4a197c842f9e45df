// The XML channel's arrears file ("yzxxGrid" lines by declaration) and deduction feedback file
// (levy entries with their detail lines), each entry read into a batch of its own as the payment
// service reads them. Unreadable or negative amounts and totals past the range are refused with
// PayRefusal, never read as 0 or wrapped.
#include <cstddef>
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "kernel/com/com.h"
#include "pay/core/k7/k7files.h"
#include "pay/core/money.h"
#include "pay/core/records/payrecords.h"

namespace {

qwt::ComPtr<qwt::ITaxPayK7PCItem> batchOf(qwt::ITaxPayK7PCItems* list, const std::string& key) {
    qwt::ComPtr<qwt::ITaxPayK7PCItem> b;
    list->GetItem(list->IndexOfWYSBH(key), b);
    if (!b && list->GetCount() < 64) {
        list->AddNew(b);
        b->SetWYSBH(key);
        b->SetYZPZXH(key);
    }
    return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return 0;
    const pugi::xml_node grid = doc.document_element().child("yzxxGrid");
    auto arrears = qwt::makeCom<qwt::pay::TTaxPayK7PCItems>();
    auto feedback = qwt::makeCom<qwt::pay::TTaxPayK7PCItems>();
    try {
        for (const pugi::xml_node& e : grid.children()) {
            if (auto b = batchOf(arrears.get(), e.child_value("wysbh"))) qwt::pay::AddArrearsLine(e, b.get());
            if (auto b = batchOf(feedback.get(), e.child("szmxGrid").child("szmxGridlb").child_value("yzpzxh")))
                (void)qwt::pay::ApplyFeedbackEntry(e, b.get());
        }
        for (int i = 0; i < arrears->GetCount(); ++i) {
            qwt::ComPtr<qwt::ITaxPayK7PCItem> b;
            arrears->GetItem(i, b);
            if (b->GetYBTSE() < qwt::Currency()) __builtin_trap();  // owed amounts are never below zero
        }
    } catch (const qwt::pay::PayRefusal&) {
        // refused with its message
    }
    return 0;
}
