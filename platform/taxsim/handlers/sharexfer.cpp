// The stand-in's check of a restricted-share transfer return (business type "A061005002"): the
// document "TaxMLBd_BDA0610137.xml" of type "xsgzrsdkjgrsdsbgbYwbw", its rows with their amounts,
// the totals against the rows, the period against the request. The tax to pay is the rows' sum of
// "kjse"; the certificate request "TaxML_I_GS_SB_010_Request.xml" may lie beside it. Sending,
// feedback (ND003, ND004), invalidation (ND005) and the payment result (NM002) are the declaration
// handlers' (declare.cpp), which keep the business type of each declaration.
#include <string>

#include <pugixml.hpp>

#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace {

std::string shareLocalName(const char* name) {
    std::string n = name;
    const auto colon = n.find(':');
    return colon == std::string::npos ? n : n.substr(colon + 1);
}

pugi::xml_node shareChild(pugi::xml_node node, const char* name) {
    for (auto c : node.children())
        if (c.type() == pugi::node_element && shareLocalName(c.name()) == name) return c;
    return {};
}

bool shareAmount(const char* text, Currency& out) {
    const auto parsed = Currency::parse(trim(text));
    if (!parsed || parsed->round2() != *parsed) return false;
    out = *parsed;
    return true;
}

std::string checkShareReturn(const std::string& xml, const std::string& skssqq, const std::string& skssqz,
                             Currency& tax) {
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) return std::string("申报表报文不是有效的XML：") + parsed.description() + "。";
    const auto root = doc.document_element();
    if (shareLocalName(root.name()) != "taxML" ||
        std::string(root.attribute("xsi:type").value()) != "xsgzrsdkjgrsdsbgbYwbw")
        return "申报表报文的根节点类型有误。";
    const auto bzds = shareChild(root, "xsgzrsdkjgrsdsbgbBzds");
    const auto head = shareChild(bzds, "xsgzrsdkjgrsdsbgbHead");
    const auto body = shareChild(bzds, "xsgzrsdkjgrsdsbgbBody");
    if (!head || !body) return "申报表报文缺少head或body节点。";
    const std::string from = trim(shareChild(head, "skssqq").text().get());
    const std::string to = trim(shareChild(head, "skssqz").text().get());
    if (from < skssqq || to > skssqz || from > to) return "申报表的所得期间不在申报请求的税款所属期内。";
    const auto totals = shareChild(body, "xsgzrsdkjgrsdsbgbHj");
    if (!totals) return "申报表缺少合计行。";
    struct Sum {
        const char* total;
        const char* row;
        Currency sum;
    } sums[] = {{"xjhj", "xj", {}}, {"ynssdehj", "ynssde", {}}, {"kjsehj", "kjse", {}}};
    int rows = 0;
    for (auto row : shareChild(body, "xsgzrsdkjgrsdsbgb").children()) {
        if (row.type() != pugi::node_element || shareLocalName(row.name()) != "xsgzrsdkjgrsdsbgbMx") continue;
        ++rows;
        if (trim(shareChild(row, "nsrxm").text().get()).empty() || trim(shareChild(row, "sfzjhm").text().get()).empty())
            return "申报表第" + std::to_string(rows) + "行缺少纳税人姓名或证件号码。";
        for (auto& s : sums) {
            Currency v;
            if (!shareAmount(shareChild(row, s.row).text().get(), v))
                return "申报表明细行【" + std::string(s.row) + "】的金额不是有效金额。";
            s.sum += v;
        }
    }
    if (rows == 0) return "申报表没有明细行。";
    if (std::to_string(rows) != trim(shareChild(head, "kjrs").text().get())) return "申报表的扣缴人数与明细行数不一致。";
    for (const auto& s : sums) {
        Currency total;
        if (!shareAmount(shareChild(totals, s.total).text().get(), total))
            return "申报表合计行【" + std::string(s.total) + "】的金额不是有效金额。";
        if (total != s.sum)
            return "申报表合计行【" + std::string(s.total) + "】与明细合计不一致：合计" + total.toString(2) + "，明细合计" +
                   s.sum.toString(2) + "。";
    }
    tax = sums[2].sum;
    return {};
}

}  // namespace

const SimReturnKind& ShareTransferReturnKind() {
    static const SimReturnKind kind{"A061005002", "TaxMLBd_BDA0610137.xml", "xsgzrsdkjgrsdsbgb", "xsgzrsdkjgrsdsbgbMx",
                                    "xsgzrsdkjgrsdsbgbHj", &checkShareReturn, "TaxML_I_GS_SB_010_Request.xml"};
    return kind;
}

}  // namespace qwt::taxsim
