#pragma once
// The earlier months' accumulated amounts of the current income month, rebuilt from the local
// results of the month before or downloaded from the tax servers (service code ND001), as
// previous-period records. Both sources compare what they produce with the records stored for the
// month and raise the change flag of every new or changed one, so that the calculation knows whom
// to recalculate. Only the previous-tax manager drives this.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/keypositions.h"

namespace qwt::wagetax {

struct IFastJson;
struct IFastJsonRow;

// What both sources share: the income month, the error of the run and its two outcomes.
class TBaseDownloader {
public:
    explicit TBaseDownloader(std::string sdyf);
    virtual ~TBaseDownloader();
    TBaseDownloader(const TBaseDownloader&) = delete;
    TBaseDownloader& operator=(const TBaseDownloader&) = delete;

    IErrorInfo* errorInfo() const { return errorInfo_.get(); }
    // At least one record is new or changed.
    bool changed() const { return changed_; }
    // The servers returned income rows for the agent's own department.
    bool ownDeptHasData() const { return ownDeptHasData_; }

protected:
    // A caught exception: "[tag]what" logged and kept as code 1000001; answers false.
    bool caught(const std::string& tag, const char* what);
    // A new record of the current agent, the payee and this month.
    ComPtr<IYKYJPreviousTaxItem> newRecord(INsrItem* payee, const std::string& sdxm) const;
    // The zero record that stands for a stored one no longer delivered.
    ComPtr<IYKYJPreviousTaxItem> zeroRecordOf(IYKYJPreviousTaxItem* stored) const;
    // The records stored for the month, through the previous-tax manager; false with its error.
    bool loadExisting(ComPtr<IYKYJPreviousTaxItems>& existing, IProgressView* progress);

    std::string sdyf_;
    std::int32_t agent_ = 0;  // the current agent, asked once per download
    ComPtr<IErrorInfo> errorInfo_;
    bool changed_ = false;
    bool ownDeptHasData_ = false;
};

// From the previous month's wage splits and accumulated non-wage results.
class TLocalDownloader : public TBaseDownloader {
public:
    using TBaseDownloader::TBaseDownloader;
    // Fills items (passed empty) with the records of the month.
    bool Download(IYKYJPreviousTaxItems* items, IProgressView* progress);

private:
    bool DealWithPreSDYF(const std::string& prevSdyf, IProgressView* progress);
    bool LoadPreAccuData(const std::string& prevSdyf, IYKYJPreviousTaxItems* existing, IYKYJPreviousTaxItems* items,
                         IProgressView* progress);
    void DealWithExistDatas(IYKYJPreviousTaxItems* existing, IYKYJPreviousTaxItems* items, IProgressView* progress);
};

// One payee's amounts of one income item as the servers report them; amounts kept exact.
struct TMainSubNodeData {
    std::string zrrdah;
    std::string sdxmDm;
    Currency ljsre, ljmssr, ljzxkchj, ljqtkchj, ljjmse, ljzykcdjze, ljfy, ljyyjse, ybtse, ljjbjcfy;
};

// One payee of the answers (by natural-person file number) with one sub-node per income item.
struct TMainNodeData {
    std::string zrrdah;
    std::vector<TMainSubNodeData> subNodes;
    // The first sub-node of the income-item code; null when none. A payee has a few items: a
    // look-up table of his own would cost more than the walk.
    TMainSubNodeData* subNodeOf(const std::string& sdxmDm);
};

// The payees of every department's answer, merged.
struct TMainNodes {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::vector<TMainNodeData> nodes;
    // The node of a payee number; npos when none.
    std::size_t find(std::string_view zrrdah) const;
    // The node of a payee number, added (empty, at the end) when new.
    std::size_t add(std::string_view zrrdah);
    // Room for that many more payees, so that a large answer grows neither table step by step.
    void reserve(std::size_t more);
    void clear() {
        nodes.clear();
        index_.clear();
    }

private:
    // The nodes by their number's digest: a hundred thousand payees as a node each of a hash map
    // cost the download more than reading their amounts did.
    static std::uint64_t digestOf(std::string_view zrrdah);
    KeyPositions index_;
};

// From the tax servers: the agent's own department first (which names the other departments), then
// every other department, summed per payee and income item.
class TServerDownloader : public TBaseDownloader {
public:
    using TBaseDownloader::TBaseDownloader;
    bool Download(IYKYJPreviousTaxItems* items, IProgressView* progress);

    // The answers' income parts (department rows with nested lists) merged into nodes.
    bool DoParseIncomePart(IFastJson* rows, TMainNodes& nodes);
    // The further department codes to ask for.
    static bool DoParseDepartment(IFastJson* rows, std::vector<std::string>* deptList);
    // text: the one file of the answer's archive, unpacked in memory; false with the error set.
    // The answer's text is parsed in place and left changed.
    bool DecodeNetResponse(std::string& answer, std::string& text);

private:
    bool DoDownloadData(const std::string& dept, const std::string& otherDepts, std::vector<std::string>* deptList,
                        TMainNodes& nodes);
    // The answer envelope's text; false with the network manager's error.
    bool NetDownload(const std::string& dept, const std::string& otherDepts, std::string& answer);
    bool MergeData(TMainNodes& nodes, IFastJsonRow* row, const std::vector<int>& columns);
    bool DoDataSwitch(IYKYJPreviousTaxItems* existing, IYKYJPreviousTaxItems* items, TMainNodes& nodes,
                      IProgressView* progress);
    ComPtr<IYKYJPreviousTaxItem> NewPreTaxItem(IYKYJPreviousTaxItems* existing, const TMainSubNodeData& sub,
                                               INsrItem* payee);
    bool DoDealWithRemainData(IYKYJPreviousTaxItems* existing, IYKYJPreviousTaxItems* items, IProgressView* progress);
};

// What the previous-tax manager makes for each download.
class TQWT_YKYJ_AccuTax_Downloader {
public:
    TQWT_YKYJ_AccuTax_Downloader();
    ~TQWT_YKYJ_AccuTax_Downloader();
    TQWT_YKYJ_AccuTax_Downloader(const TQWT_YKYJ_AccuTax_Downloader&) = delete;
    TQWT_YKYJ_AccuTax_Downloader& operator=(const TQWT_YKYJ_AccuTax_Downloader&) = delete;

    // Fills items (passed empty) with the records of sdyf from the source. January answers true
    // at once and leaves ownDeptHasData as it was.
    bool Download(const std::string& sdyf, IYKYJPreviousTaxItems* items, bool& ownDeptHasData,
                  IProgressView* progress, TTaxBaseSource source);
    IErrorInfo* errorInfo() const { return errorInfo_.get(); }
    bool changed() const { return changed_; }
    bool ownDeptHasData() const { return ownDeptHasData_; }

private:
    bool DoDownload(const std::string& sdyf, TTaxBaseSource source, IProgressView* progress,
                    IYKYJPreviousTaxItems* items);
    bool DoLocalDownload(const std::string& sdyf, IProgressView* progress, IYKYJPreviousTaxItems* items);
    bool DoServerDownload(const std::string& sdyf, IProgressView* progress, IYKYJPreviousTaxItems* items);
    template <class Downloader>
    bool run(const std::string& sdyf, IProgressView* progress, IYKYJPreviousTaxItems* items);

    ComPtr<IErrorInfo> errorInfo_;
    bool changed_ = false;
    bool ownDeptHasData_ = false;
};

}  // namespace qwt::wagetax
