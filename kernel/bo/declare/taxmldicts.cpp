/*
 * Turns dictionary codes and record items into the elements of a taxML row. TaxmlDictionaries
 * hands out texts already passed through TaxmlText, and the two Append functions write them as
 * they are. Those functions only add to the row: its start and end tags are the caller's, and a
 * value that raises leaves the row half filled. ReportPayees and PayeeIn get the payee list and
 * look up one payee in it.
 */
#include "kernel/bo/declare/taxmldicts.h"

#include "kernel/bo/declare/taxml.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/rendezvous.h"

namespace qwt {

// The dictionaries are fetched once and used below without a null test, so all three must be set
// when the constructor ends.
TaxmlDictionaries::TaxmlDictionaries()
    : zzlx_(GetCodeDict(&ICodeDictService::GetZZLXCodeDict)),
      gjdq_(GetCodeDict(&ICodeDictService::GetGJDQCodeDict)),
      sdxm_(GetCodeDict(&ICodeDictService::GetSDXMCodeDict)) {}

const std::string& TaxmlDictionaries::documentNewCode(const std::string& zzlx) {
    return cached(documentNew_, zzlx, [&] {
        std::string out;
        // A code the dictionary lacks leaves out empty, so the document gets an empty element
        // instead of a failure.
        if (zzlx_->IndexOfCode(zzlx) >= 0) zzlx_->GetNewDMByDM(zzlx, out);
        return TaxmlText(out);
    });
}

const std::string& TaxmlDictionaries::documentName(const std::string& zzlx) {
    // Keyed by the same zzlx as documentNewCode, so it needs a store of its own; in a shared one,
    // name and new code would collide.
    return cached(documentName_, zzlx, [&] {
        std::string out;
        if (zzlx_->IndexOfCode(zzlx) >= 0) zzlx_->GetNameByCode(zzlx, out);
        return TaxmlText(out);
    });
}

const std::string& TaxmlDictionaries::countryName(const std::string& gj) {
    return cached(countryName_, gj, [&] {
        std::string out;
        if (gjdq_->IndexOfCode(gj) >= 0) gjdq_->GetNameByCode(gj, out);
        return TaxmlText(out);
    });
}

const std::string& TaxmlDictionaries::itemNewCode(const std::string& sdxm) {
    return cached(itemNew_, sdxm, [&] {
        std::string out;
        if (sdxm_->IndexOfCode(sdxm) >= 0) sdxm_->GetSDXMDMNew(sdxm, out);
        return TaxmlText(out);
    });
}

const std::string& TaxmlDictionaries::itemName(const std::string& sdxm) {
    return cached(itemName_, sdxm, [&] {
        std::string out;
        if (sdxm_->IndexOfCode(sdxm) >= 0) sdxm_->GetNameByCode(sdxm, out);
        return TaxmlText(out);
    });
}

void AppendDonationElements(std::string& row, TaxmlDictionaries& dicts, IQWT_JZKCItem* item, const std::string& first,
                            const std::string& last, const std::string& ratio30) {
    std::string sdxm, sbh, mc, pzh, rq, bz;
    item->GetSDXM(sdxm);
    item->GetSZDWNSRSBH(sbh);
    item->GetSZDWMC(mc);
    item->GetJZPZH(pzh);
    item->GetJZRQ(rq);
    item->GetBZ(bz);
    AppendTaxmlElement(row, "sdxmdm", TaxmlText(sdxm));
    AppendTaxmlElement(row, "sdxmmc", dicts.itemName(sdxm));
    // first and last go in unescaped, so the caller must pass plain dates.
    AppendTaxmlElement(row, "skssqq", first);
    AppendTaxmlElement(row, "skssqz", last);
    AppendTaxmlElement(row, "szdwszsfDm", "");
    AppendTaxmlElement(row, "szdwszsfmc", "");
    AppendTaxmlElement(row, "szdwnsrsbh", TaxmlText(sbh));
    AppendTaxmlElement(row, "szdwmc", TaxmlText(mc));
    AppendTaxmlElement(row, "szdwdjxh", "");
    AppendTaxmlElement(row, "jzpzh", TaxmlText(pzh));
    AppendTaxmlElement(row, "jzrq", TaxmlText(rq));
    AppendTaxmlElement(row, "jzje", TaxmlMoney(item->GetJZJE()));
    // ratio30 must be spelled as std::to_string writes the number: if it is "2", a KCBL of 2 gives
    // "0.3" and every other value gives "1", while "02" would never match.
    AppendTaxmlElement(row, "kcbl", std::to_string(item->GetKCBL()) == ratio30 ? "0.3" : "1");
    AppendTaxmlElement(row, "kcje", TaxmlMoney(item->GetKCJE()));
    AppendTaxmlElement(row, "bz", TaxmlText(bz));
}

void AppendReliefElements(std::string& row, TaxmlDictionaries& dicts, IJMXXYHCodeDict* relief, IQWT_JMItem* item,
                          const char* kind) {
    std::string sdxm, jmsx, jmxz, jmsxmc, jmxzmc;
    item->GetSDXM(sdxm);
    item->GetJMSX(jmsx);
    item->GetJMXZ(jmxz);
    relief->GetYHJMSXMCByDM(jmsx, jmsxmc);
    // This lookup takes the item's own code sdxm; the new code goes only into the document.
    relief->GetYHJMXZMCByDM(item->GetJMFS(), sdxm, jmsx, jmxz, jmxzmc);
    AppendTaxmlElement(row, "ssyhlx", kind);
    AppendTaxmlElement(row, "sdxmdm", dicts.itemNewCode(sdxm));
    AppendTaxmlElement(row, "sdxmmc", dicts.itemName(sdxm));
    AppendTaxmlElement(row, "jmsxDm", TaxmlText(jmsx));
    AppendTaxmlElement(row, "jmsxmc", TaxmlText(jmsxmc));
    AppendTaxmlElement(row, "jmxzDm", TaxmlText(jmxz));
    AppendTaxmlElement(row, "jmxzmc", TaxmlText(jmxzmc));
    AppendTaxmlElement(row, "jmse", TaxmlMoney(item->GetJMJE()));
}

ComPtr<INsrItems> ReportPayees() {
    ComPtr<INsrItems> items;
    if (ComPtr<ITaxNsrManager> manager = GetTaxNsrManager()) manager->GetNsrItems(items);
    // Covers both a missing manager and one that gave no list, so the caller never gets null.
    if (!items) throw ServiceError("创建纳税人管理接口失败！");
    return items;
}

// Null means either that no list is loaded or that the id is not in it, so callers must test the
// result.
ComPtr<INsrItem> PayeeIn(INsrItems* loaded, const std::string& nsrid) {
    if (!loaded) return {};
    const int index = loaded->IndexOfNSRID(nsrid);
    if (index < 0) return {};
    ComPtr<INsrItem> payee;
    loaded->GetItem(index, payee);
    return payee;
}

}  // namespace qwt
