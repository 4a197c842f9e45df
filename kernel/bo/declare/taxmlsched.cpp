/*
 * Writes the schedule documents row by row: a TaxmlScheduleDoc opens its file with the header,
 * begin() starts and numbers a row, the caller appends the elements, and add() closes the row and
 * queues it in the batch. finish() writes out the queue, then the end tags, and closes the file.
 * The three Write...Rows functions drive this from a walk over their list and may be called
 * repeatedly on one document, since the numbering lives in the document. Names go into a row as
 * placeholders, so each row passes through names.encode() before it is added.
 */
#include "kernel/bo/declare/taxmlsched.h"

#include <stdexcept>

#include "kernel/bo/declare/schedulelines.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

const TaxmlScheduleKind kTaxmlReliefSchedule{"TaxMLBd_A061001054.xml", "jmssxbgbYwbw", "TaxMLBd_A061001054_v1.1.xsd",
                                             "jmsxxlb", "jmssxMx"};
const TaxmlScheduleKind kTaxmlEquitySchedule{"TaxMLBd_A061001056.xml", "grgdgqzrYwbw", "TaxMLBd_A061001056_v1.1.xsd",
                                             "grgdgqzrmxlb", "grgdgqzrmx"};
const TaxmlScheduleKind kTaxmlDonationSchedule{"TaxMLBd_A061001059.xml", "gyjzkcYwbw", "TaxMLBd_A061001059_v1.1",
                                               "gyjzkcmxlb", "gyjzkcmx"};

namespace {

// Both the reserved size and the flush limit. With 2500 rows, add() writes after row 1000 and row
// 2000, and the flush in finish() writes the last 500.
constexpr std::size_t kBatchRows = 1000;

// Reads one text of a payee. A null payee gives an empty text, so the callers write an empty
// element instead of leaving it out.
std::string payeeText(INsrItem* payee, void (INsrItem::*getter)(std::string&)) {
    std::string text;
    if (payee) (payee->*getter)(text);
    return text;
}

}  // namespace

TaxmlBatch::TaxmlBatch(TaxmlFile& file) : file_(file) { rows_.reserve(kBatchRows); }

void TaxmlBatch::add(std::string row) {
    rows_.push_back(std::move(row));
    if (rows_.size() >= kBatchRows) flush();
}

void TaxmlBatch::flush() {
    // The queue is empty when a document has no rows or when their number is an exact multiple of
    // the batch size; nothing is written then.
    if (rows_.empty()) return;
    file_.write(TaxmlJoin(rows_));
    rows_.clear();
}

// The folder is put directly before the file name, so it has to end with its separator. kind is
// kept as a reference and has to outlive the document, as the constants above do.
TaxmlScheduleDoc::TaxmlScheduleDoc(const TaxmlScheduleKind& kind, const std::string& folder)
    : kind_(kind), path_(folder + kind.file), batch_(file_) {
    file_.open(path_);
    file_.write(TaxmlHeader(kind.type, kind.schema, false, kind.list, kind.joinedSchema));
}

std::string TaxmlScheduleDoc::begin() {
    // Counted here and not in add(), so that rows() already gives the number of the row while its
    // elements are appended: 1 for the first. A row begun but never added still counts, also for
    // finishListed().
    ++rows_;
    return std::string("<") + kind_.row + ">";
}

void TaxmlScheduleDoc::add(const std::string& row) { batch_.add(row + "</" + kind_.row + ">"); }

void TaxmlScheduleDoc::finish(bool endTags) {
    // The queued rows have to reach the file before the list's end tag, or they would stand
    // outside the list.
    batch_.flush();
    if (endTags) file_.write(std::string("</") + kind_.list + "></taxML>");
    file_.close();
}

void TaxmlScheduleDoc::finishListed(std::vector<std::string>& files, bool endTags) {
    finish(endTags);
    // Listed only after the file is closed; a document without rows stays on disk but goes into no
    // list.
    if (rows_ > 0) files.push_back(path_);
}

void AppendTaxmlPayee(std::string& row, TaxmlDictionaries& dicts, TaxmlNames& names, INsrItem* payee,
                      const std::string* country, const std::string* tags, INsrItem* namePayee) {
    static const std::string kScheduleTags[16] = {
        "<xm>",        "</xm>",        "<sfzjlxdm>", "</sfzjlxdm>", "<sfzjlxmc>", "</sfzjlxmc>", "<sfzjhm>", "</sfzjhm>",
        "<gjhdqszdm>", "</gjhdqszdm>", "<gjhdqmc>",  "</gjhdqmc>",  "<djxh>",     "</djxh>",     "<zrrdah>", "</zrrdah>",
    };
    if (!tags) tags = kScheduleTags;
    auto put = [&](int element, const std::string& text) {
        // Tags lie in pairs, start tag at 2n and end tag at 2n+1: element 3 takes entries 6 and 7,
        // "<sfzjhm>" and "</sfzjhm>". A caller's own table needs the same order and all 16
        // entries.
        row.append(tags[2 * element]).append(text).append(tags[2 * element + 1]);
    };
    const std::string zzlx = payeeText(payee, &INsrItem::GetZZLX);
    // The pointer decides, not the text: a given but empty country still replaces the payee's own
    // and leaves both country elements to be written from an empty code.
    const std::string gj = country ? *country : payeeText(payee, &INsrItem::GetGJ);
    // The name alone goes in through the placeholder table, so the caller has to run the finished
    // row through the same names object's encode().
    put(0, names.placeholder(payeeText(namePayee ? namePayee : payee, &INsrItem::GetXM)));
    put(1, dicts.documentNewCode(zzlx));
    put(2, dicts.documentName(zzlx));
    put(3, TaxmlText(payeeText(payee, &INsrItem::GetZZHM)));
    put(4, TaxmlText(gj));
    put(5, dicts.countryName(gj));
    put(6, TaxmlText(payeeText(payee, &INsrItem::GetZRRDJXH)));
    put(7, TaxmlText(payeeText(payee, &INsrItem::GetZRRDZDAH)));
}

void WriteReliefRows(TaxmlScheduleDoc& doc, TaxmlDictionaries& dicts, TaxmlNames& names, IJMXXYHCodeDict* relief,
                     IQWT_JMSummarys* list, const char* kind, const TaxmlPayeeOf& payeeOf) {
    // The payee the walk offers is ignored; the item's own payee and id go to payeeOf, which
    // decides or refuses by throwing.
    ForEachReliefLine(list, [&](IQWT_JMItem* item, INsrItem*) {
        ComPtr<INsrItem> own;
        item->GetNsrItem(own);
        std::string nsrid;
        item->GetNSRID(nsrid);
        // Asked before begin(), so a refusal here leaves no counted row behind.
        ComPtr<INsrItem> payee = payeeOf(own, nsrid);
        std::string row = doc.begin();
        // The number comes from the document: if an earlier call wrote 3 rows, the first row of
        // this call gets 4.
        AppendTaxmlElement(row, "xh", std::to_string(doc.rows()));
        AppendTaxmlPayee(row, dicts, names, payee.get());
        AppendReliefElements(row, dicts, relief, item, kind);
        doc.add(names.encode(row));
        return true;
    });
}

void WriteEquityRows(TaxmlScheduleDoc& doc, TaxmlDictionaries& dicts, TaxmlNames& names, IGQZR_Items* transfers,
                     INsrItems* payees, const TaxmlPayeeOf& payeeOf) {
    // Shared by the two callbacks: transfer sets it and the line callback reads it, so the walk
    // has to call transfer before the lines that belong to it.
    ComPtr<INsrItem> transferor;
    auto transfer = [&](IGQZR_Item* t) {
        std::string nsrid;
        t->GetNSRID(nsrid);
        t->GetNsrItem(transferor);
        transferor = payeeOf(transferor, nsrid);
        return true;
    };
    ForEachTransferLine(transfers, transfer, [&](IGQZR_Item* t, IGQZR_MXItem* line) {
        auto tt = [&](void (IGQZR_Item::*getter)(std::string&)) {
            std::string value;
            (t->*getter)(value);
            return value;
        };
        auto lt = [&](void (IGQZR_MXItem::*getter)(std::string&)) {
            std::string value;
            (line->*getter)(value);
            return value;
        };
        // A natural-person transferee is found in the register by its taxpayer number.
        ComPtr<INsrItem> transferee;
        const std::string srfsbh = lt(&IGQZR_MXItem::GetSRF_KJYWRBM);
        // The search runs only for transferee type 1 with a number and a loaded list, and stops at
        // the first match. An empty number is left out because it would match a payee that has
        // none. Without a match transferee stays null, and srfdjxh and srfdah are written empty.
        for (int p = 0; line->GetSRF_SRFLX() == 1 && !srfsbh.empty() && payees && p < payees->GetCount(); ++p) {
            ComPtr<INsrItem> candidate;
            payees->GetItem(p, candidate);
            if (candidate && sameText(payeeText(candidate.get(), &INsrItem::GetNSRSBH), srfsbh)) {
                transferee = candidate;
                break;
            }
        }
        const std::string zzlx = tt(&IGQZR_Item::GetZZLX);
        // The document type comes from the transfer record, but the nationality comes from the
        // payee that payeeOf returned.
        const std::string gj = payeeText(transferor.get(), &INsrItem::GetGJ);
        std::string row = doc.begin();
        AppendTaxmlElement(row, "mxxh", std::to_string(doc.rows()));
        AppendTaxmlElement(row, "gqzrgrsdssblx", t->GetGQZRGRSDSSBLX() == 0 ? "2" : "3");
        AppendTaxmlElement(row, "zrhtbh", TaxmlText(lt(&IGQZR_MXItem::GetCRF_ZRHTBH)));
        AppendTaxmlElement(row, "btzqynsrsbh", TaxmlText(tt(&IGQZR_Item::GetBTZQYKJYWRBM)));
        AppendTaxmlElement(row, "btzqymc", TaxmlText(tt(&IGQZR_Item::GetBTZQYMC)));
        AppendTaxmlElement(row, "btzqydjxh", TaxmlText(tt(&IGQZR_Item::GetBTZQYDJXH)));
        AppendTaxmlElement(row, "btzqyzczbtze", TaxmlMoney(t->GetBTZQYZCZB()));
        AppendTaxmlElement(row, "gqbdsj", dateToStr(t->GetGQZRSJ()));
        AppendTaxmlElement(row, "zrsqyzmjzcje", TaxmlMoney(t->GetZRSQYZMJZCJE()));
        AppendTaxmlElement(row, "sszb", TaxmlMoney(t->GetSSZB()));
        AppendTaxmlElement(row, "zbgj", TaxmlMoney(t->GetZBGJ()));
        AppendTaxmlElement(row, "yygj", TaxmlMoney(t->GetYYGJ()));
        AppendTaxmlElement(row, "wfplr", TaxmlMoney(t->GetWFPLR()));
        AppendTaxmlElement(row, "qt", TaxmlMoney(t->GetQTZCJE()));
        AppendTaxmlElement(row, "yygdzcdqyzrsjzcgyjz", TaxmlMoney(t->GetYYGDZCDQYZRSJZCGYJZ()));
        AppendTaxmlElement(row, "crfxm", names.placeholder(tt(&IGQZR_Item::GetXM)));
        AppendTaxmlElement(row, "crfsfzjlxdm", dicts.documentNewCode(zzlx));
        AppendTaxmlElement(row, "crfsfzjlxmc", dicts.documentName(zzlx));
        AppendTaxmlElement(row, "crfsfzjhm", TaxmlText(tt(&IGQZR_Item::GetZZHM)));
        AppendTaxmlElement(row, "crfgjhdqdm", TaxmlText(gj));
        AppendTaxmlElement(row, "crfgjhdqmc", dicts.countryName(gj));
        AppendTaxmlElement(row, "crfdjxh", TaxmlText(payeeText(transferor.get(), &INsrItem::GetZRRDJXH)));
        AppendTaxmlElement(row, "crfdah", TaxmlText(payeeText(transferor.get(), &INsrItem::GetZRRDZDAH)));
        AppendTaxmlElement(row, "gqzrfe", TaxmlMoney(line->GetCRF_GQZRFE()));
        AppendTaxmlElement(row, "zrgqzqyzgfbz", TaxmlMoney(line->GetCRF_ZRGQZQYZGFBZ()));
        AppendTaxmlElement(row, "gqzrhtxyjg", TaxmlMoney(line->GetCRF_GQZRHTXYJG()));
        AppendTaxmlElement(row, "gqyz", TaxmlMoney(line->GetCRF_GQYZ()));
        AppendTaxmlElement(row, "xghlsf", TaxmlMoney(line->GetCRF_XGHLSF()));
        AppendTaxmlElement(row, "sffqdyns", line->GetCRF_SFFQDYNS() ? "1" : "0");
        AppendTaxmlElement(row, "babh", TaxmlText(lt(&IGQZR_MXItem::GetCRF_BABH)));
        AppendTaxmlElement(row, "crfbz", TaxmlText(lt(&IGQZR_MXItem::GetCRF_BZ)));
        AppendTaxmlElement(row, "srflx", std::to_string(line->GetSRF_SRFLX()));
        AppendTaxmlElement(row, "srfnsrsbh", TaxmlText(srfsbh));
        AppendTaxmlElement(row, "srfmc", TaxmlText(lt(&IGQZR_MXItem::GetSRF_KJYWRMC)));
        AppendTaxmlElement(row, "srfdjxh", TaxmlText(payeeText(transferee.get(), &INsrItem::GetZRRDJXH)));
        AppendTaxmlElement(row, "srfdah", TaxmlText(payeeText(transferee.get(), &INsrItem::GetZRRDZDAH)));
        // Padded to two digits: 1 is written as "01", 12 as "12".
        AppendTaxmlElement(row, "ygqcrfgx", Format("%.2d", line->GetSRF_YGQCRFGX()));
        AppendTaxmlElement(row, "srfbz", TaxmlText(lt(&IGQZR_MXItem::GetSRF_BZ)));
        doc.add(names.encode(row));
        return true;
    });
}

void WriteDonationRows(TaxmlScheduleDoc& doc, TaxmlDictionaries& dicts, TaxmlNames& names, IQWT_JZKCSummarys* list,
                       const std::string& ratio30) {
    ForEachDonation(list, [&](INsrItem* payee, IQWT_JZKCSummary* entry, IQWT_JZKCItem* item) {
        std::string first, last;
        // Worked out before begin(), so an entry whose month raises adds no number to the
        // document. Each donation of an entry gets its own row with the same two days.
        DonationDays(entry, first, last);
        std::string row = doc.begin();
        AppendTaxmlElement(row, "mxxh", std::to_string(doc.rows()));
        AppendTaxmlPayee(row, dicts, names, payee);
        AppendDonationElements(row, dicts, item, first, last, ratio30);
        doc.add(names.encode(row));
        return true;
    });
}

}  // namespace qwt
