#pragma once
// The agreement-deduction payment service: the payable batches of the agent's declarations, kept
// in JKZB and JKMX, the agreements in SFXY, the payment by deduction over the XML channel, the
// JSON request and the declaration-serial requests, and the results written back into each
// family's declaration record. Every operation reads the database, the configuration and the
// agent afresh; the only state is the error information.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/net.h"
#include "kernel/intf/pay.h"
#include "kernel/intf/ykyj.h"
#include "pay/core/access.h"
#include "pay/core/money.h"

namespace qwt::pay {


// Raised inside an operation to end it with code and text (the operation gives -1).
struct PayFailure {
    std::int32_t code;
    std::string text;
};

class TTaxPayK7Manager : public BusinessObject<ITaxPayK7Manager> {
    QWT_CLASS_NAME(TTaxPayK7Manager)
public:
    TTaxPayK7Manager();

    // ITaxPayK7Manager
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    std::int32_t LoadObjects(ITaxPayK7PCQueryCondition* condition, ComPtr<ITaxPayK7PCItems>& list,
                             IProgressView* progress) override;
    std::int32_t DownLoadXY(ComPtr<ITaxPayK7XYItems>& list, IProgressView* progress) override;
    std::int32_t LoadXYObjects(ComPtr<ITaxPayK7XYItems>& list, IInterface* condition,
                               IProgressView* progress) override;
    std::int32_t DownLoadMX(ComPtr<ITaxPayK7PCItems>& list, ITaxPayK7PCQueryCondition* condition,
                            IProgressView* progress) override;
    std::int32_t PayTax(ITaxPayK7XYItem* agreement, ComPtr<ITaxPayK7PCItems>& list, IProgressView* progress) override;
    std::int32_t FeedBack(ITaxPayK7PCQueryCondition* condition, IProgressView* progress) override;
    bool CanFeedBack() override;
    std::int32_t ExprotObjects(IExportInfo* info, IProgressView* progress) override;
    void CreatePCQueryCondition(ComPtr<ITaxPayK7PCQueryCondition>& out) override;
    void CreateXYItems(ComPtr<ITaxPayK7XYItems>& out) override;
    void CreatePCItems(ComPtr<ITaxPayK7PCItems>& out) override;
    std::int32_t PrintYHJKPZ(ITaxPayYHDJKPZItems* items, IProgressView* progress) override;
    void CreateYHDJKPZItems(ComPtr<ITaxPayYHDJKPZItems>& out) override;
    std::int32_t LoadTaxPayYHDJKPZObject(IInterface* condition, ComPtr<ITaxPayYHDJKPZItems>& list,
                                         IProgressView* progress) override;
    std::int32_t CompareYkjseWithHisDeclareInfo() override { return 0; }
    std::int32_t AutoFeedBack(ITaxPayK7PCQueryCondition* condition, bool& payNeeded, IProgressView* progress) override;
    std::int32_t ExportYHJKPZ(ITaxPayYHDJKPZItems* items, const std::string& fileName,
                              IProgressView* progress) override;
    std::int32_t CancelYHJKPZ(ITaxPayYHDJKPZItems* items, IProgressView* progress) override;
    std::int32_t PayTax_YB(ITaxPayK7XYItem* agreement, ComPtr<ITaxPayK7PCItems>& list,
                           IProgressView* progress) override;
    std::int32_t FeedBack_YB(ITaxPayK7PCQueryCondition* condition, ITaxPayK7PCItems* list,
                             IProgressView* progress) override;
    std::int32_t LoadXYObjectsEx(const std::string& kjywrid, ComPtr<ITaxPayK7XYItems>& list, IProgressView* progress,
                                 IInterface* condition) override;
    void GetPayTaxModel(std::string& out) override;
    void SetPayTaxModel(const std::string& model) override;
    std::int32_t PrintYHJKPZ_Cloud(ITaxPayYHDJKPZItems* items, ITaxPayK7PCItems* batches,
                                   IProgressView* progress) override;
    std::int32_t CancelYHJKPZ_Cloud(ITaxPayJSPZItem* certificate, IProgressView* progress) override;
    std::int32_t GetTaxPaymentResult(ITaxPayYHDJKPZItem* voucher, IProgressView* progress) override;
    std::int32_t ExportYHJKPZ_Cloud(ITaxPayYHDJKPZItems* items, ITaxPayK7PCItems* batches, const std::string& fileName,
                                    IProgressView* progress) override;
    std::int32_t DownLoadYHXX(ComPtr<ITaxPayK7YHXXItems>& list, IProgressView* progress) override;
    std::int32_t DownLoadJSPZItems(ComPtr<ITaxPayJSPZItems>& list, ITaxPayK7PCQueryCondition* condition,
                                   IProgressView* progress) override;
    std::int32_t ReExportYHDJKPZ(ITaxPayJSPZItem* certificate, ITaxPayK7YHXXItem* account,
                                 const std::string& fileName, IProgressView* progress) override;

    // --- the families' declarations -------------------------------------------------------------
    // Every installed family's records, in the order SB0701, SB0702, SB0703, SB0636; the first
    // family that fails ends the read with its error (the records before it stay in the list).
    std::int32_t LoadDeclareInfos(ITaxPayK7PCQueryCondition* condition, DeclareList& out);
    // 0 written, or no family owns the record's category; -1 with the family's error.
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo* info);
    // The declaration feedback of every record that allows it; -1 at the first family that fails.
    std::int32_t DoFeedBack(const DeclareList& infos);

    // --- the tables -------------------------------------------------------------------------------
    std::int32_t UpdateJKZB(ITaxPayK7PCItems* list, ITaxPayK7XYItem* agreement);
    std::int32_t UpdateZSPM(ITaxPayK7PCItem* batch, ITaxPayK7ZSPMItems* lines);
    std::int32_t UpdateSFXY(ITaxPayK7XYItems* list);
    std::int32_t UpadteJKZT(ITaxPayK7PCItems* list);
    std::int32_t GetZSPMs(ITaxPayK7PCItem* batch);
    std::int32_t LoadPCItemsByWYSBH(ITaxPayK7PCQueryCondition* condition, ComPtr<ITaxPayK7PCItems>& list,
                                    const std::string& serials);

    // --- the XML channel --------------------------------------------------------------------------
    std::int32_t BuildKKQQFile(std::string& fileName, ITaxPayK7XYItem* agreement, ITaxPayK7PCItems* list);
    std::int32_t DoPayTax(ITaxPayK7XYItem* agreement, ITaxPayK7PCItems* list, IProgressView* progress,
                          std::string& responseFile);
    std::int32_t DealKKFK(ITaxPayK7PCItems* list, const std::string& responseFile, IProgressView* progress);
    std::int32_t DoDownLoadMX(ITaxPayK7PCQueryCondition* condition, std::string& responseFile, IProgressView* progress,
                              std::string& serials);
    std::int32_t DoSaveMX(ITaxPayK7PCQueryCondition* condition, const std::string& responseFile,
                          IProgressView* progress, ITaxPayK7PCItems* list);
    std::int32_t DoDownLoadMXXML(ComPtr<ITaxPayK7PCItems>& list, ITaxPayK7PCQueryCondition* condition,
                                 IProgressView* progress);
    std::int32_t DoDownLoadMXJSon(ComPtr<ITaxPayK7PCItems>& list, ITaxPayK7PCQueryCondition* condition,
                                  IProgressView* progress);

    // --- the JSON and cloud channels --------------------------------------------------------------
    std::int32_t DoDownLoadXYCloud(std::string& response, IProgressView* progress);
    std::int32_t DoSaveXYCloud(const std::string& response, ComPtr<ITaxPayK7XYItems>& list, IProgressView* progress);
    std::int32_t DoPayTaxUnCloud(ITaxPayK7XYItem* agreement, ITaxPayK7PCItems* list, IProgressView* progress);
    std::int32_t BuildKKQQJson(std::string& request, ITaxPayK7XYItem* agreement, ITaxPayK7PCItems* list);
    std::int32_t DoDownLoadMXQDSY(ComPtr<ITaxPayK7PCItems>& list, ITaxPayK7PCQueryCondition* condition,
                                  IProgressView* progress);
    std::int32_t DoPayTaxQDSY(ITaxPayK7XYItem* agreement, ITaxPayK7PCItems* list, IProgressView* progress);
    std::int32_t DealWithKKFK_QDSY(ITaxPayK7PCItems* list, const nlohmann::json& answer, IProgressView* progress);
    void BulidErrorMsgAfterFeedBack(ITaxPayK7PCItems* list, std::string& message);
    std::int32_t DoFeedBackOnQDSY(ITaxPayK7PCItem* batch, IProgressView* progress);

    IErrorInfo* error() const { return error_.get(); }

private:
    // The operation's exception as the error information: code 1000001, "[class.op]message".
    // A refusal (PayRefusal) gives its own text; anything else the operation's tag and what().
    std::int32_t caught(const char* op, const std::exception& e);
    std::int32_t failed(const PayFailure& f);
    std::int32_t dbFailed(const std::string& sql, const std::string& reason);
    // UpdateZSPM on the caller's command: the connection is made ready once per list, not per batch.
    std::int32_t storeLines(IDBCommand* command, std::int64_t agent, ITaxPayK7PCItem* batch,
                            ITaxPayK7ZSPMItems* lines);
    std::int32_t queryFailed(const std::string& sql, const std::string& reason);
    // Copies the network manager's error into ours.
    void copyNetError(INetManager* net);
    // Posts a JSON request over a manager; false with its error copied.
    bool postJson(INetManager* net, const std::string& code, const std::string& body, std::string& response);

    ComPtr<IErrorInfo> error_;  // made once, handed out as is
};

// A flow's progress view (the do-nothing one when none is given), closed when the flow ends.
class PayProgress {
public:
    PayProgress(IProgressView* view, const std::string& text, std::int32_t position = 0);
    ~PayProgress();
    PayProgress(const PayProgress&) = delete;
    PayProgress& operator=(const PayProgress&) = delete;
    void at(std::int32_t position);
    void say(const std::string& text, std::int32_t position);
    IProgressView* view() const { return view_.get(); }

private:
    ComPtr<IProgressView> view_;
};

// A batch's payment fields, put back when what was answered could not be stored: a batch never
// shows a state that is not in the tables.
struct BatchSnapshot {
    ComPtr<ITaxPayK7PCItem> batch;
    std::string code, name, dzsphm;
    Currency sjse;
    std::int32_t jkzt = 0;
    explicit BatchSnapshot(ITaxPayK7PCItem* b);
    void restore() const;
};

// Helpers the flows share.
ComPtr<IDBMechanism> PayDatabase();      // the connection, the payment tables made
ComPtr<IKjywrInfo> PayAgent();           // the current agent; raises when there is none
std::string PayAgentDjxh();              // the current agent's registration serial
std::string PayMonthText(const std::string& sdyf);  // "yyyy年MM月"
TDateTime PayDate(const std::string& text);         // tolerant; the smallest date when unreadable
void PayLog(const std::string& text);               // the operation log (RZB)
std::string PayUniqueId();                           // a new unique serial
int PayRandomBelow(int n);                           // 0..n-1, for the progress bar's steps
// The condition's income months ("" when none); a record is in the period when its month lies
// between them (text comparison, both ends included).
void PayPeriod(ITaxPayK7PCQueryCondition* condition, std::string& from, std::string& to);
// The records of the period declared successfully and still to pay (KKFKBZ 0 or 2).
DeclareList PayToPayInPeriod(const DeclareList& infos, ITaxPayK7PCQueryCondition* condition);
// A member of a JSON object as trimmed text: strings as they are, numbers as their JSON text,
// nothing for absent or null members and for non-objects.
std::string PayJsonText(const nlohmann::json& obj, const char* member);
// A member read as an amount (0 when unreadable), rounded to two places.
// A member as money rounded to two places; absent or blank is 0, unreadable raises PayRefusal.
Currency PayJsonMoney(const nlohmann::json& obj, const char* member);

}  // namespace qwt::pay
