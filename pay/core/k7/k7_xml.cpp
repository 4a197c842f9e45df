// Deduction over the XML channel: the request file "kkqq.xml" sent with 6044 and its feedback
// file, the arrears download of 6043, the merged arrears of the three sources, the agreement
// download and the declaration feedback of a period.
#include <exception>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include <pugixml.hpp>

#include "kernel/getters.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "pay/core/access.h"
#include "pay/core/k7/k7files.h"
#include "pay/core/k7/k7manager.h"

namespace qwt::pay {

namespace {

// Hands back a usable manager or throws ServiceError, so DoPayTax and DoDownLoadMX call it without
// testing for null.
ComPtr<INetManager> xmlNet() {
    ComPtr<INetManager> net;
    if (auto gv = GetGlobalVars()) gv->GetNetManager(net);
    if (!net) throw ServiceError("创建网络通信接口失败！");
    return net;
}

// 9999 is left out on purpose of the callers' logic: DoPayTax tests for it beside this call and
// fails, while DoDownLoadMX turns it into status 2 and lets the download go on.
bool xmlNetFailure(std::int32_t r) { return r == -1 || r == 8001 || r == 9001 || r == 9002; }

// A missing element and an empty one both give "", since pugixml's child_value returns an empty
// string for an absent child. Callers that must tell them apart test node.child(name) first.
std::string child(const pugi::xml_node& node, const char* name) { return trim(node.child_value(name)); }

// An amount of a file from the server, rounded to two places; unreadable text refuses the file.
Currency xmlMoney(const pugi::xml_node& node, const char* name) { return AnswerMoney(child(node, name), name).round2(); }
// An amount owed: as xmlMoney, and below zero refuses the file too.
Currency xmlArrears(const pugi::xml_node& node, const char* name) {
    return AnswerArrears(child(node, name), name).round2();
}
// A tax rate: a fraction from 0 to 1.
Currency xmlRate(const pugi::xml_node& node, const char* name) {
    const Currency rate = AnswerMoney(child(node, name), name);
    // Both ends are allowed. A rate sent as 0.13 passes, while 13 is refused; let through, it
    // would become 1300 when AddArrearsLine multiplies by 100.
    if (rate < Currency() || rate > Currency::fromInt(1))
        throw PayRefusal("局端返回信息有误：字段[" + std::string(name) + "]的税率[" + child(node, name) + "]不在0至1之间。");
    return rate;
}

// The months of the batches the feedback did not pay in full, for the clerk:
// "2024年01月（…）" joined by "、".
std::string unpaidMonths(const std::vector<ComPtr<ITaxPayK7PCItem>>& batches) {
    std::string text;
    for (const auto& b : batches) {
        std::string sdyf, bblb;
        b->GetSDYF(sdyf);
        b->GetBBLB(bblb);
        const std::string name = GetBBLBMC(bblb);
        // The separator goes in front of each month but the first, and the brackets are dropped
        // when the category code has no name.
        text += (text.empty() ? "" : "、") + PayMonthText(sdyf) + (name.empty() ? "" : "（" + name + "）");
    }
    return text;
}

// The data file of an answer: the last file that is not the head; ok when the head came too.
bool answerFile(INetInfo* request, std::string& file) {
    file.clear();
    ComPtr<INetFileItems> files;
    request->GetResponseFiles(files);
    bool head = false;
    int count = files ? files->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        ComPtr<INetFileItem> item;
        files->GetItem(i, item);
        if (!item) continue;
        std::string name, path;
        item->GetFileName(name);
        item->GetFilePath(path);
        if (sameText(name, "SB_HEAD.xml"))
            head = true;
        else
            file = path;
    }
    // The path stays in file even when the result is false: one data file without the head gives
    // false but still fills file. The head alone also gives false, with file empty.
    return head && count > 1;
}

std::string noArrearsText(ITaxPayK7PCQueryCondition* condition) {
    std::string q, z;
    PayPeriod(condition, q, z);
    if (q != z)
        return Format("【%s】至【%s】未查询到您的欠税信息，请稍后点击【查询】按钮尝试重新获取。", PayMonthText(q),
                      PayMonthText(z));
    return Format("%s未查询到您的欠税信息，请稍后点击【查询】按钮尝试重新获取。", PayMonthText(q));
}

}  // namespace

// --- the files' entries -------------------------------------------------------------------------

bool ApplyFeedbackEntry(const pugi::xml_node& entry, ITaxPayK7PCItem* batch) {
    // Here and below, a field is written when its element is present, so a value the batch already
    // holds survives an answer that omits it.
    if (entry.child("dzsphm")) batch->SetDZSPHM(child(entry, "dzsphm"));
    if (entry.child("kkfhmc")) batch->SetKKFHMC(child(entry, "kkfhmc"));
    const bool deducted = child(entry, "kkfhDm") == "000";
    // The amount is added, not set, because several entries may belong to one batch: 100.00 and
    // then 50.00 leave 150.00. The caller must zero SJSE before the first entry, as DealKKFK does.
    // An entry that was not deducted adds nothing.
    if (entry.child("sjse") && deducted)
        batch->SetSJSE(PayAdd(batch->GetSJSE(), xmlMoney(entry, "sjse"), "扣款反馈的实缴税额"));
    // Set for a refused deduction too: it records that feedback was applied, not that it
    // succeeded. AddArrearsLine sets the same field to 0.
    batch->SetKKFKTBBZ(1);
    ComPtr<ITaxPayK7ZSPMItems> lines;
    batch->GetZSPMItems(lines);
    std::string wysbh;
    batch->GetWYSBH(wysbh);
    for (const pugi::xml_node& d : entry.child("szmxGrid").children("szmxGridlb")) {
        long long serial = 0;
        // An absent serial number becomes 0 and an unreadable one becomes -1, so the two cases
        // look up different lines.
        if (!tryParseInt(child(d, "yzpzmxxh"), serial)) serial = d.child("yzpzmxxh") ? -1 : 0;
        ComPtr<ITaxPayK7ZSPMItem> l;
        // A line with the same serial is updated in place and a new one is added when none is
        // found, so applying the same feedback again does not multiply the lines. This relies on
        // GetItem leaving l null for an index that was not found.
        lines->GetItem(lines->IndexOfYZPZMXXH(static_cast<std::int32_t>(serial)), l);
        if (!l) {
            lines->AddNew(l);
            l->SetWYSBH(wysbh);
        }
        l->SetYZPZMXXH(static_cast<std::int32_t>(serial));
        if (d.child("yzpzxh")) l->SetYZPZXH(child(d, "yzpzxh"));
        if (d.child("ybtse")) {
            // xmlArrears throws on a negative or unreadable amount, which abandons the whole
            // answer and not just this line.
            l->SetYBTSE(xmlArrears(d, "ybtse"));
            l->SetSJSE(l->GetYBTSE());
        }
        if (d.child("skgkDm")) l->SetSKGKDM(child(d, "skgkDm"));
        if (d.child("zsswjgDm")) l->SetZSSWJGDM(child(d, "zsswjgDm"));
        if (d.child("zspmDm")) l->SetZSPMDM(child(d, "zspmDm"));
        if (d.child("zspmMc")) l->SetZSPMMC(child(d, "zspmMc"));
        if (d.child("sl")) l->SetSL(xmlMoney(d, "sl"));
        if (d.child("skssqq")) l->SetSKSSQ_Q(PayDate(child(d, "skssqq")));
        if (d.child("skssqz")) l->SetSKSSQ_Z(PayDate(child(d, "skssqz")));
    }
    return deducted;
}

// Adds a line without looking for one with the same serial, so passing an entry twice would double
// both the line and the totals. The batch must carry its WYSBH beforehand, because it is copied to
// the line and quoted in the texts given to PayAdd.
void AddArrearsLine(const pugi::xml_node& e, ITaxPayK7PCItem* batch) {
    std::string wysbh;
    batch->GetWYSBH(wysbh);
    ComPtr<ITaxPayK7ZSPMItems> lines;
    batch->GetZSPMItems(lines);
    ComPtr<ITaxPayK7ZSPMItem> l;
    lines->AddNew(l);
    l->SetWYSBH(wysbh);
    if (e.child("yzpzxh")) l->SetYZPZXH(child(e, "yzpzxh"));
    if (e.child("yzpzmxxh")) {
        long long n = 0;
        // An unreadable serial is stored as -1, while an absent one leaves the new line's value
        // untouched.
        l->SetYZPZMXXH(tryParseInt(child(e, "yzpzmxxh"), n) ? static_cast<std::int32_t>(n) : -1);
    }
    if (e.child("ybtse")) l->SetYBTSE(xmlArrears(e, "ybtse"));
    if (e.child("zsswjgDm")) l->SetZSSWJGDM(child(e, "zsswjgDm"));
    if (e.child("zsxmDm")) l->SetZSXMDM(child(e, "zsxmDm"));
    if (e.child("zsxmMc")) l->SetZSXMMC(child(e, "zsxmMc"));
    if (e.child("zspmDm")) l->SetZSPMDM(child(e, "zspmDm"));
    if (e.child("zspmMc")) l->SetZSPMMC(child(e, "zspmMc"));
    // The rate travels as a fraction; the line keeps it in percent.
    if (e.child("sl1")) l->SetSL(xmlRate(e, "sl1").mul(Currency::fromInt(100)));
    if (e.child("skssqq")) l->SetSKSSQ_Q(PayDate(child(e, "skssqq")));
    if (e.child("skssqz")) l->SetSKSSQ_Z(PayDate(child(e, "skssqz")));
    if (e.child("jkqx")) l->SetJKQX(PayDate(child(e, "jkqx")));
    if (e.child("yjse")) l->SetSJSE(xmlArrears(e, "yjse"));
    if (e.child("skssswjgDm")) l->SetSKSSSWJGDM(child(e, "skssswjgDm"));
    if (e.child("skssswjgMc")) l->SetSKSSSWJGMC(child(e, "skssswjgMc"));
    const std::string total = "申报记录[" + wysbh + "]的欠税金额";
    // YBTSE and YBTSEHZ grow by the same amount: starting from zero, lines of 120.50 and 30.00
    // leave 150.50 in both. SJSEHZ sums the lines' SJSE, which comes from the yjse element.
    batch->SetYBTSE(PayAdd(batch->GetYBTSE(), l->GetYBTSE(), total));
    batch->SetYBTSEHZ(PayAdd(batch->GetYBTSEHZ(), l->GetYBTSE(), total));
    batch->SetSJSEHZ(PayAdd(batch->GetSJSEHZ(), l->GetSJSE(), "申报记录[" + wysbh + "]的应缴税额"));
    // Overwritten by each line, so a batch with several lines ends up with the JKQX of the last
    // one added.
    batch->SetJKQX(l->GetJKQX());
    batch->SetKKFKTBBZ(0);
}

// --- paying -------------------------------------------------------------------------------------

std::int32_t TTaxPayK7Manager::PayTax(ITaxPayK7XYItem* agreement, ComPtr<ITaxPayK7PCItems>& list,
                                      IProgressView* progress) {
    // Works in two stages. The batches' state is stored and the request sent inside one
    // transaction; the feedback is then read and stored by DealKKFK in a transaction of its own. A
    // failure in the second stage therefore leaves what was committed for a request already sent.
    TraceScope trace("TTaxPayK7Manager.PayTax");
    error_->Reset();
    if (!list) return -1;
    try {
        PayProgress view(progress, "正在发送缴款请求", 0);
        std::string responseFile;
        {
            ComPtr<IDBMechanism> db = PayDatabase();
            TransactionGuard tx(db.get());
            if (UpdateJKZB(list.get(), agreement) != 0 || UpadteJKZT(list.get()) != 0) return -1;
            // Only -1 stops here. Both 0 and 1 mean the post went through, so the stored state is
            // committed in either case before the feedback is looked at.
            if (DoPayTax(agreement, list.get(), view.view(), responseFile) == -1) return -1;
            tx.commit();
        }
        view.say("正在获取缴款反馈", 50);
        const std::int32_t r = DealKKFK(list.get(), responseFile, view.view());
        if (r == 0) view.say("缴款成功！", 100);
        view.at(100);
        return r;
    } catch (const std::exception& e) {
        // The helpers report some failures by throwing, such as a missing network manager or an
        // unreadable amount. This is where they become a return code.
        return caught("PayTax", e);
    }
}

std::int32_t TTaxPayK7Manager::BuildKKQQFile(std::string& fileName, ITaxPayK7XYItem* agreement, ITaxPayK7PCItems* list) {
    TraceScope trace("TTaxPayK7Manager.BuildKKQQFile");
    // A request without batches is refused with a message and -1, whereas a file that cannot be
    // written throws at the end of the method.
    if (!list || list->GetCount() == 0) {
        error_->SetError(2006007, "生成扣款请求文件失败！具体信息：不存在应征明细数据！");
        return -1;
    }
    std::string djxh, sfxyh, swjg;
    // Without an agreement the three texts stay empty, but their elements are still written, so
    // the shape of the document does not change.
    if (agreement) {
        agreement->GetDJXH(djxh);
        agreement->GetSFXYH(sfxyh);
        agreement->GetSKSSSWJGDM(swjg);
    }
    // Built as a document, so that every text is escaped.
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    auto root = doc.append_child("kkqq");
    root.append_child("djxh").text().set(djxh.c_str());
    auto grid = root.append_child("yzpzxhGrid");
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(i, b);
        if (!b) continue;
        std::string yzpzxh;
        b->GetYZPZXH(yzpzxh);
        grid.append_child("yzpzxhGridlb").append_child("yzpzxh").text().set(yzpzxh.c_str());
    }
    root.append_child("sfxyh").text().set(sfxyh.c_str());
    root.append_child("zgswjgDm").text().set(swjg.c_str());
    root.append_child("lrrDm").text().set("99999999999");
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + out.str();
    std::string folder;
    if (auto app = GetGlobalSubAppInfo()) app->GetTempPath(folder);
    // The fallback to the system's temporary folder also guarantees that folder is not empty,
    // which folder.back() below needs.
    if (folder.empty()) folder = std::filesystem::temp_directory_path().string();
    if (folder.back() != '/') folder += '/';
    // The name is fixed, so a later request in the same folder writes to the same path.
    fileName = folder + "kkqq.xml";
    if (!SavePrivateFile(fileName, body)) throw std::runtime_error("写入扣款请求文件失败：" + fileName);
    return 0;
}

// Returns 0 when a feedback file came with its head, 1 when the post went through without a
// complete answer, and -1 when the request could not be built or sent. PayTax commits on 0 and 1.
std::int32_t TTaxPayK7Manager::DoPayTax(ITaxPayK7XYItem* agreement, ITaxPayK7PCItems* list, IProgressView*,
                                        std::string& responseFile) {
    TraceScope trace("TTaxPayK7Manager.DoPayTax");
    responseFile.clear();
    ComPtr<INetManager> net = xmlNet();
    ComPtr<INetInfo> request;
    net->NewNetInfo("6044", request);
    if (!request) throw ServiceError("创建网络请求失败！");
    std::string file;
    if (BuildKKQQFile(file, agreement, list) != 0) return -1;
    ComPtr<INetFileItems> files;
    request->GetRequestFiles(files);
    ComPtr<INetFileItem> item;
    files->NewItem(item);
    // Only the name given to the request is unique; the path remains that of the file just built.
    item->SetFileName("CompressedFile_" + PayUniqueId() + ".zip");
    item->SetFilePath(file);
    files->Add(item.get());
    PayLog("发起缴款请求。");
    const std::int32_t posted = net->HttpPost(request.get());
    // Unlike in the arrears download, 9999 is a plain failure here: there is no stored data that
    // could stand in for a deduction.
    if (xmlNetFailure(posted) || posted == 9999) {
        copyNetError(net.get());
        return -1;
    }
    ComPtr<INetFileItems> answer;
    request->GetResponseFiles(answer);
    // Files that arrive without the head or the data are reported as a failed fetch. No files at
    // all is reported as feedback still pending, with the month and category of the batches
    // listed.
    if (answer && answer->GetCount() > 0) {
        if (answerFile(request.get(), responseFile)) return 0;
        error_->SetError(2006006, "获取扣款反馈文件失败！");
        return 1;
    }
    std::string text;
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(i, b);
        std::string sdyf, bblb;
        b->GetSDYF(sdyf);
        b->GetBBLB(bblb);
        text += "[" + sdyf + "][" + bblb + "]\n\r";
    }
    error_->SetErrorMsg(text + "如上报表由于局端处理繁忙未获取到扣款成功反馈，下次登陆系统将自动获取！稍后您也可点击【更新状态】进行获取！");
    return 1;
}

// Applies the feedback file to the batches in memory, then stores them. The result -1 has two
// meanings: before the transaction it means an unusable file and nothing stored; after the commit
// it means that no entry was deducted, and that outcome has been saved.
std::int32_t TTaxPayK7Manager::DealKKFK(ITaxPayK7PCItems* list, const std::string& responseFile, IProgressView*) {
    TraceScope trace("TTaxPayK7Manager.DealKKFK");
    if (!list) return -1;
    // Without a file the network layer's own error is preferred, provided it has both a code and a
    // text; otherwise a general message is used.
    if (responseFile.empty() || !std::filesystem::exists(responseFile)) {
        ComPtr<IErrorInfo> netError;
        if (auto net = xmlNet()) net->GetErrorInfo(netError);
        std::string text;
        if (netError) netError->GetErrorMsg(text);
        if (netError && netError->GetErrorCode() != 0 && !text.empty())
            error_->Assign(netError.get());
        else
            error_->SetError(2006016, "税局未收到您的扣款请求，请重新尝试扣款操作。");
        return -1;
    }
    pugi::xml_document doc;
    doc.load_file(responseFile.c_str());
    const pugi::xml_node root = doc.document_element();
    if (!root) {
        error_->SetError(2006006, "获取扣款反馈文件失败！");
        return -1;
    }
    const char* kIllegal = "处理欠税明细信息出错！具体信息：欠税明细文件非法！";
    const pugi::xml_node grid = root.child("yzxxGrid");
    // Requiring at least one entry matters for the result: an empty grid would leave unpaid empty
    // further down and be taken for full success.
    if (!grid || !grid.child("yzxxGridlb")) {
        error_->SetError(2006005, kIllegal);
        return -1;
    }
    // Each batch's marks of this file, gathered apart from its stored code: "1" deducted, "0" not
    // (an entry without a code counts as not deducted).
    std::map<ITaxPayK7PCItem*, std::string> marks;
    std::vector<ComPtr<ITaxPayK7PCItem>> changed;
    for (const pugi::xml_node& entry : grid.children()) {
        const pugi::xml_node szmx = entry.child("szmxGrid");
        const pugi::xml_node first = szmx.child("szmxGridlb");
        if (!szmx || !first || !first.child("yzpzxh")) {
            error_->SetError(2006005, kIllegal);
            return -1;
        }
        // The first detail line decides which batch the whole entry belongs to. A number missing
        // from the list refuses the entire file before the database is touched, though batches of
        // earlier entries have already been changed in memory.
        const int at = list->IndexOfYZPZXH(child(first, "yzpzxh"));
        if (at < 0) {
            error_->SetError(2006012, "处理扣款反馈信息出错！具体信息：应征凭证序号不存在！");
            return -1;
        }
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(at, b);
        if (!b) {
            error_->SetError(2006009, "处理扣款反馈信息出错！具体信息：获取缴款明细信息失败！");
            return -1;
        }
        // The first entry of a batch resets its amount, and later entries add to it. The map is
        // keyed by raw pointer, which stays valid because changed holds a reference; changed also
        // keeps the order of first appearance, which the message to the clerk follows.
        if (!marks.count(b.get())) {
            changed.push_back(b);
            b->SetSJSE(Currency());  // the deducted amount is this file's
        }
        const bool deducted = ApplyFeedbackEntry(entry, b.get());
        marks[b.get()] += deducted ? "1" : "0";
    }
    // The answer covers every batch of the file: 0 only when each was deducted in full, -1 when
    // none was deducted at all, else 2; the months not paid in full are named.
    std::vector<ComPtr<ITaxPayK7PCItem>> unpaid;
    bool anyPaid = false;
    for (const auto& b : changed) {
        const std::string& m = marks[b.get()];
        const bool some = m.find('1') != std::string::npos, none = m.find('0') != std::string::npos;
        // Marks "11" give 000, "10" give 001 and "00" give 002. This replaces the batch's code
        // only after all its entries are read, so their order does not matter.
        b->SetKKFHDM(some && none ? "001" : some ? "000" : "002");
        anyPaid = anyPaid || some;
        if (none) unpaid.push_back(b);
    }
    // With batch A marked "11" and batch B marked "10", B is unpaid but something was paid, so the
    // result is 2. A single batch marked "0" gives -1.
    const std::int32_t result = unpaid.empty() ? 0 : anyPaid ? 2 : -1;
    ComPtr<IDBMechanism> db = PayDatabase();
    TransactionGuard tx(db.get());
    // Both updates receive the list, so the codes and amounts above must be set before them. A
    // failure returns ahead of the commit.
    if (const std::int32_t r = UpdateJKZB(list, nullptr); r != 0) return r;
    if (const std::int32_t r = UpadteJKZT(list); r != 0) return r;
    tx.commit();
    PayLog("获取扣款反馈成功。");
    if (result == 2)
        error_->SetError(1, "部分税款未扣款成功，未缴纳成功的所属月份：" + unpaidMonths(unpaid) + "。");
    else if (result == -1)
        error_->SetError(1, "扣款失败，未缴纳成功的所属月份：" + unpaidMonths(unpaid) + "。");
    return result;
}

// --- arrears ------------------------------------------------------------------------------------

std::int32_t TTaxPayK7Manager::DownLoadMX(ComPtr<ITaxPayK7PCItems>& list, ITaxPayK7PCQueryCondition* condition,
                                          IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.DownLoadMX");
    error_->Reset();
    try {
        if (!list) CreatePCItems(list);
        list->Clear();
        PayProgress view(progress, "正在获取欠税明细信息", 0);
        // Each source fills a list of its own, because DoSaveMX and DoDownLoadMXJSon clear the
        // list they are given and would wipe out the batches of another source.
        ComPtr<ITaxPayK7PCItems> fromXml, fromJson, fromSerial;
        // Splits the progress bar at slightly varying points. With r1 = 2 and r2 = 1, b is 36 and
        // d is 70: the first phase runs from 3 to 36, and the other two both run from 70 to 100.
        const int r1 = PayRandomBelow(5), b = 33 + r1 + 1;
        view.view()->BeginPhase(r1 + 1, b);
        const std::int32_t x = DoDownLoadMXXML(fromXml, condition, view.view());
        view.view()->EndPhase();
        // Just -1 ends the download. Status 1 (nothing to fetch) and status 2 (9999 from the
        // server call) let the remaining sources run.
        if (x == -1) return -1;
        const int r2 = PayRandomBelow(5), d = r2 + b + 33;
        view.view()->BeginPhase(d, 100);
        const std::int32_t j = DoDownLoadMXJSon(fromJson, condition, view.view());
        view.view()->EndPhase();
        if (j == -1) return -1;
        view.view()->BeginPhase(d, 100);
        const std::int32_t s = DoDownLoadMXQDSY(fromSerial, condition, view.view());
        view.view()->EndPhase();
        if (s == -1) return -1;
        // This message needs status 1 from all three sources. One source that had something to ask
        // for leads on to the merge instead.
        if (x == 1 && j == 1 && s == 1) {
            error_->SetError(1, "当前无待缴款申报记录。");
            return -1;
        }
        for (ITaxPayK7PCItems* from : {fromXml.get(), fromJson.get(), fromSerial.get()})
            for (int i = 0; from && i < from->GetCount(); ++i) {
                ComPtr<ITaxPayK7PCItem> batch;
                from->GetItem(i, batch);
                if (batch) list->AddItem(batch.get());
            }
        // Still possible after a successful source: a file whose declarations are all unknown to
        // this client gives status 0 with no batches.
        if (list->GetCount() == 0) {
            error_->SetError(1, noArrearsText(condition));
            return -1;
        }
        PayLog("获取欠税信息成功。");
        return 0;
    } catch (const std::exception& e) {
        return caught("DownLoadMX", e);
    }
}

// Returns 0 with a response file, 1 when no declaration needs asking about, 2 when the post gave
// 9999, and -1 on failure. The serials stay filled on 2, since DoDownLoadMXXML uses them to load
// batches in place of the file.
std::int32_t TTaxPayK7Manager::DoDownLoadMX(ITaxPayK7PCQueryCondition* condition, std::string& responseFile,
                                            IProgressView*, std::string& serials) {
    TraceScope trace("TTaxPayK7Manager.DoDownLoadMX");
    serials.clear();
    responseFile.clear();
    DeclareList infos;
    if (LoadDeclareInfos(condition, infos) != 0) return -1;
    for (const auto& info : PayToPayInPeriod(infos, condition)) {
        std::string wysbh;
        info->GetWYSBH(wysbh);
        // Declarations with a SYBZ other than 0 are not asked about here. The numbers are joined
        // by commas without a trailing one, as in "A1,A2", and sent together in the request head.
        if (info->GetSYBZ() == 0) serials += (serials.empty() ? "" : ",") + wysbh;
    }
    if (serials.empty()) return 1;
    ComPtr<INetManager> net = xmlNet();
    ComPtr<INetInfo> request;
    net->NewNetInfo("6043", request);
    if (!request) throw ServiceError("创建网络请求失败！");
    ComPtr<IHttpHead> head;
    request->GetRequestHead(head);
    if (head) head->SetWYSBH(serials);
    const std::int32_t posted = net->HttpPost(request.get());
    if (posted == 9999) {
        copyNetError(net.get());
        return 2;
    }
    if (xmlNetFailure(posted)) {
        copyNetError(net.get());
        return -1;
    }
    if (answerFile(request.get(), responseFile)) return 0;
    error_->SetError(1, noArrearsText(condition));
    return -1;
}

// Groups the file's entries into batches by WYSBH: the first entry of a declaration creates its
// batch, and later ones add lines to it.
std::int32_t TTaxPayK7Manager::DoSaveMX(ITaxPayK7PCQueryCondition* condition, const std::string& responseFile,
                                        IProgressView*, ITaxPayK7PCItems* list) {
    TraceScope trace("TTaxPayK7Manager.DoSaveMX");
    pugi::xml_document doc;
    if (responseFile.empty() || !std::filesystem::exists(responseFile) || !doc.load_file(responseFile.c_str()) ||
        !doc.document_element()) {
        error_->SetError(2006004, "获取欠税明细信息失败，未找到欠税明细文件！");
        return -1;
    }
    const pugi::xml_node grid = doc.document_element().child("yzxxGrid");
    if (!grid || !grid.child("yzxxGridlb")) {
        error_->SetError(2006005, "处理欠税明细信息出错！具体信息：欠税明细文件非法！");
        return -1;
    }
    // Cleared only once the file has proved readable and has entries, so an unusable file leaves
    // the list as it was.
    list->Clear();
    DeclareList infos;
    bool loaded = false;
    for (const pugi::xml_node& e : grid.children()) {
        if (!e.child("wysbh")) continue;
        const std::string wysbh = child(e, "wysbh");
        ComPtr<ITaxPayK7PCItem> b;
        list->GetItem(list->IndexOfWYSBH(wysbh), b);
        if (!b) {
            // The declarations are read once; when they cannot be, nothing can be matched and the
            // download fails with the reader's message.
            if (!loaded && LoadDeclareInfos(condition, infos) != 0) return -1;
            loaded = true;
            ComPtr<IQWT_DeclareInfo> record;
            // The search runs to the end, so if several records carried the same number the last
            // would be taken.
            for (const auto& info : infos) {
                std::string id;
                info->GetWYSBH(id);
                if (id == wysbh) record = info;
            }
            if (!record) {
                // A declaration this client does not hold (deleted here, or made elsewhere) has no
                // month or category to show; its lines are skipped and the rest of the file is
                // still read, so that the arrears of the known declarations are not lost.
                LogWarning("欠税明细文件中的申报记录[" + wysbh + "]在本机不存在，已跳过其欠税明细。");
                continue;
            }
            std::string sdyf, bblb;
            record->GetSDYF(sdyf);
            record->GetBBLB(bblb);
            list->AddNew(b);
            // WYSBH must be set before AddArrearsLine runs, because it reads the number from the
            // batch; the lookup above also needs it to find this batch for the next entry. Month,
            // category and JKZT come from the local record, not from the file.
            b->SetWYSBH(wysbh);
            b->SetYZPZXH(child(e, "yzpzxh"));
            b->SetSDYF(sdyf);
            b->SetBBLB(bblb);
            b->SetJKZT(record->GetKKFKBZ());
            b->SetJKRQ(now());
        }
        AddArrearsLine(e, b.get());
    }
    return 0;
}

std::int32_t TTaxPayK7Manager::DoDownLoadMXXML(ComPtr<ITaxPayK7PCItems>& list, ITaxPayK7PCQueryCondition* condition,
                                               IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.DoDownLoadMXXML");
    if (!list) CreatePCItems(list);
    std::string responseFile, serials;
    const std::int32_t status = DoDownLoadMX(condition, responseFile, progress, serials);
    if (status == -1) return -1;
    if (status == 2) {
        // The batches are loaded by the numbers that were asked for, and 2 is still returned so
        // that DownLoadMX goes on to the other sources.
        LoadPCItemsByWYSBH(condition, list, serials);
        return 2;
    }
    if (status != 0) return status;
    const std::int32_t saved = DoSaveMX(condition, responseFile, progress, list.get());
    // Runs after DoSaveMX because that method clears the list; loading first would lose what was
    // loaded.
    if (saved == 0) LoadPCItemsByWYSBH(condition, list, serials);
    return saved;
}

std::int32_t TTaxPayK7Manager::DoDownLoadMXJSon(ComPtr<ITaxPayK7PCItems>& list, ITaxPayK7PCQueryCondition* condition,
                                                IProgressView*) {
    TraceScope trace("TTaxPayK7Manager.DoDownLoadMXJSon");
    if (!list) CreatePCItems(list);
    list->Clear();
    DeclareList infos;
    if (LoadDeclareInfos(condition, infos) != 0) return -1;
    return 1;
}

// --- agreements and feedback --------------------------------------------------------------------

std::int32_t TTaxPayK7Manager::DownLoadXY(ComPtr<ITaxPayK7XYItems>& list, IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.DownLoadXY");
    error_->Reset();
    try {
        if (!list) CreateXYItems(list);
        PayProgress view(progress, "正在获取三方协议信息", 0);
        list->Clear();
        std::string response;
        // The download finishes before the transaction is opened, so none is held during the
        // network call. The list was cleared beforehand and is still empty if this step fails.
        if (DoDownLoadXYCloud(response, view.view()) != 0) return -1;
        view.say("正在保存三方协议信息", 50);
        ComPtr<IDBMechanism> db = PayDatabase();
        TransactionGuard tx(db.get());
        // A non-zero result is passed on unchanged and leaves before the commit.
        if (const std::int32_t r = DoSaveXYCloud(response, list, view.view()); r != 0) return r;
        tx.commit();
        PayLog("下载三方协议成功。");
        view.say("成功获取三方协议信息", 100);
        return 0;
    } catch (const std::exception& e) {
        return caught("DownLoadXY", e);
    }
}

std::int32_t TTaxPayK7Manager::FeedBack(ITaxPayK7PCQueryCondition* condition, IProgressView* progress) {
    TraceScope trace("TTaxPayK7Manager.FeedBack");
    error_->Reset();
    try {
        PayProgress view(progress, "正在获取缴款反馈信息", 20);
        DeclareList infos;
        // Loaded without the condition; the period is applied in the loop below instead.
        if (LoadDeclareInfos(nullptr, infos) != 0) return -1;
        std::string q, z;
        PayPeriod(condition, q, z);
        DeclareList kept;
        for (const auto& info : infos) {
            std::string sdyf;
            info->GetSDYF(sdyf);
            // Both end months are included. They are compared as text, which matches calendar
            // order only while months are written year first at one fixed width, as "202312" sorts
            // before "202401".
            if (info->GetSBBZ() == 2 && sdyf >= q && sdyf <= z) kept.push_back(info);
        }
        view.at(50);
        // Stops before DoFeedBack, which therefore receives at least one record.
        if (kept.empty()) {
            error_->SetError(2002007, "不存在需要获取反馈的记录！");
            return -1;
        }
        if (DoFeedBack(kept) != 0) return -1;
        PayLog("用户进行了缴款反馈。");
        view.at(100);
        return 0;
    } catch (const std::exception& e) {
        return caught("FeedBack", e);
    }
}

}  // namespace qwt::pay
