/*
 * Keeps one declaration's month, figures, state flags and answer texts in memory, together with
 * the list that holds such records and the functions that build their ids. Calls through the
 * interface and through the published properties end in the same virtual Read and Write methods,
 * so one override in a family's record is seen on both routes. The family's record names its kind
 * first; InitialiseNew or InitialiseForAmend can then fill in the month, the agent and the id,
 * which begins with that kind. After that, the flags written to the record decide what
 * GetAllowedActions and GetStatusText return.
 */
#pragma once
// The declaration record shared by every income family, its list and its unique declaration id.
// A family's record derives from TQWT_DeclareInfo, names its kind and publishes its own further
// properties after the shared ones.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/declareinfo.h"

namespace qwt {

// Every published property reads and writes through the virtual Read/Write pairs, so that a
// family's record can replace any of them. A new record has every number 0, every text empty,
// both times zero; the family's record sets its declaration kind at construction.
class TQWT_DeclareInfo : public BusinessObject<IQWT_DeclareInfo> {
    // The entries point to virtual methods, and a call through such a pointer picks the override
    // of the actual object, so a family need not publish a shared property again after replacing
    // its accessors. BBLB is not in the list: the kind cannot be read or changed as a published
    // property.
    QWT_PROPERTIES(TQWT_DeclareInfo, TBusinessObject,
        prop("KJYWRID", &TQWT_DeclareInfo::ReadKJYWRID, &TQWT_DeclareInfo::WriteKJYWRID),
        prop("SDYF", &TQWT_DeclareInfo::ReadSDYF, &TQWT_DeclareInfo::WriteSDYF),
        prop("KJYF", &TQWT_DeclareInfo::ReadKJYF, &TQWT_DeclareInfo::WriteKJYF),
        prop("WYSBH", &TQWT_DeclareInfo::ReadWYSBH, &TQWT_DeclareInfo::WriteWYSBH),
        prop("SBRS", &TQWT_DeclareInfo::ReadSBRS, &TQWT_DeclareInfo::WriteSBRS),
        prop("SBRC", &TQWT_DeclareInfo::ReadSBRC, &TQWT_DeclareInfo::WriteSBRC),
        prop("SBCS", &TQWT_DeclareInfo::ReadSBCS, &TQWT_DeclareInfo::WriteSBCS),
        prop("SRE", &TQWT_DeclareInfo::ReadSRE, &TQWT_DeclareInfo::WriteSRE),
        prop("YNSE", &TQWT_DeclareInfo::ReadYNSE, &TQWT_DeclareInfo::WriteYNSE),
        prop("YINGKJSE", &TQWT_DeclareInfo::ReadYINGKJSE, &TQWT_DeclareInfo::WriteYINGKJSE),
        prop("YKJSE", &TQWT_DeclareInfo::ReadYKJSE, &TQWT_DeclareInfo::WriteYKJSE),
        prop("YBTSE", &TQWT_DeclareInfo::ReadYBTSE, &TQWT_DeclareInfo::WriteYBTSE),
        prop("SBLX", &TQWT_DeclareInfo::ReadSBLX, &TQWT_DeclareInfo::WriteSBLX),
        prop("SBBZ", &TQWT_DeclareInfo::ReadSBBZ, &TQWT_DeclareInfo::WriteSBBZ),
        prop("SBSJ", &TQWT_DeclareInfo::ReadSBSJ, &TQWT_DeclareInfo::WriteSBSJ),
        prop("SBFKBZ", &TQWT_DeclareInfo::ReadSBFKBZ, &TQWT_DeclareInfo::WriteSBFKBZ),
        prop("FKSJ", &TQWT_DeclareInfo::ReadFKSJ, &TQWT_DeclareInfo::WriteFKSJ),
        prop("SBFKXX", &TQWT_DeclareInfo::ReadSBFKXX, &TQWT_DeclareInfo::WriteSBFKXX),
        prop("ZFBZ", &TQWT_DeclareInfo::ReadZFBZ, &TQWT_DeclareInfo::WriteZFBZ),
        prop("ZFPCH", &TQWT_DeclareInfo::ReadZFPCH, &TQWT_DeclareInfo::WriteZFPCH),
        prop("KKFKBZ", &TQWT_DeclareInfo::ReadKKFKBZ, &TQWT_DeclareInfo::WriteKKFKBZ),
        prop("KKFKXX", &TQWT_DeclareInfo::ReadKKFKXX, &TQWT_DeclareInfo::WriteKKFKXX),
        prop("YZPZXH", &TQWT_DeclareInfo::ReadYZPZXH, &TQWT_DeclareInfo::WriteYZPZXH),
        prop("YHDZSPHM", &TQWT_DeclareInfo::ReadYHDZSPHM, &TQWT_DeclareInfo::WriteYHDZSPHM),
        prop("MD5BM", &TQWT_DeclareInfo::ReadMD5BM, &TQWT_DeclareInfo::WriteMD5BM),
        prop("SBLSH", &TQWT_DeclareInfo::ReadSBLSH, &TQWT_DeclareInfo::WriteSBLSH),
        prop("YBLSH", &TQWT_DeclareInfo::ReadYBLSH, &TQWT_DeclareInfo::WriteYBLSH),
        prop("SBXH", &TQWT_DeclareInfo::ReadSBXH, &TQWT_DeclareInfo::WriteSBXH),
        prop("YSBLSH", &TQWT_DeclareInfo::ReadYSBLSH, &TQWT_DeclareInfo::WriteYSBLSH),
        prop("SYBZ", &TQWT_DeclareInfo::ReadSYBZ, &TQWT_DeclareInfo::WriteSYBZ),
        prop("QDSY", &TQWT_DeclareInfo::ReadQDSY, &TQWT_DeclareInfo::WriteQDSY))

public:
    // IQWT_DeclareInfo
    void GetWYSBH(std::string& out) override { out = ReadWYSBH(); }
    // There is no matching setter; the kind changes only through the protected setBBLB.
    void GetBBLB(std::string& out) override { out = ReadBBLB(); }
    std::int32_t GetKJYWRID() override { return ReadKJYWRID(); }
    void GetSDYF(std::string& out) override { out = ReadSDYF(); }
    void GetKJYF(std::string& out) override { out = ReadKJYF(); }
    std::int32_t GetSBRS() override { return ReadSBRS(); }
    std::int32_t GetSBRC() override { return ReadSBRC(); }
    std::int32_t GetSBCS() override { return ReadSBCS(); }
    // GetAllowedActions and GetStatusText call ReadSBBZ, not this getter. A family that wants
    // another value to count there must override the Read method; overriding the getter alone
    // would leave the two results unchanged. The same holds for the other flags they use.
    std::int32_t GetSBBZ() override { return ReadSBBZ(); }
    std::int32_t GetZFBZ() override { return ReadZFBZ(); }
    TDateTime GetSBSJ() override { return ReadSBSJ(); }
    TDateTime GetFKSJ() override { return ReadFKSJ(); }
    std::int32_t GetSBLX() override { return ReadSBLX(); }
    Currency GetSRE() override { return ReadSRE(); }
    Currency GetYNSE() override { return ReadYNSE(); }
    Currency GetYINGKJSE() override { return ReadYINGKJSE(); }
    Currency GetYKJSE() override { return ReadYKJSE(); }
    Currency GetYBTSE() override { return ReadYBTSE(); }
    std::int32_t GetSBFKBZ() override { return ReadSBFKBZ(); }
    void GetSBFKXX(std::string& out) override { out = ReadSBFKXX(); }
    std::int32_t GetKKFKBZ() override { return ReadKKFKBZ(); }
    void GetKKFKXX(std::string& out) override { out = ReadKKFKXX(); }
    void GetZFPCH(std::string& out) override { out = ReadZFPCH(); }
    void GetYZPZXH(std::string& out) override { out = ReadYZPZXH(); }
    // Worked out from the flags on each call and not stored, so it follows every write at once.
    // For example, SBBZ 2, SBFKBZ 3, ZFBZ -2 and KKFKBZ 0 allow daFeedback, daStartAmend, daCancel
    // and daPay; changing KKFKBZ to 1 leaves only daStartAmend.
    TDeclareActions GetAllowedActions() override;
    // The old content of out is dropped first. It stays empty for a combination without a text,
    // such as SBBZ 2 with SBFKBZ 1, so callers must be ready for an empty status.
    void GetStatusText(std::string& out) override;
    void GetYHDZSPHM(std::string& out) override { out = ReadYHDZSPHM(); }
    void GetMD5BM(std::string& out) override { out = ReadMD5BM(); }
    // Stores the text without checking its form or whether another record has it. IndexOfWYSBH
    // later compares it exactly, letter case included.
    void SetWYSBH(const std::string& v) override { WriteWYSBH(v); }
    void SetKJYWRID(std::int32_t v) override { WriteKJYWRID(v); }
    void SetSDYF(const std::string& v) override { WriteSDYF(v); }
    void SetKJYF(const std::string& v) override { WriteKJYF(v); }
    void SetSBRS(std::int32_t v) override { WriteSBRS(v); }
    void SetSBRC(std::int32_t v) override { WriteSBRC(v); }
    void SetSBCS(std::int32_t v) override { WriteSBCS(v); }
    // Moves no other flag. Setting 2 closes daDeclare and daRevokeAmend, but SBFKBZ, ZFBZ and
    // KKFKBZ keep their old values and go on shaping the actions and the status text, so a caller
    // changing the state must write each flag that belongs to it.
    void SetSBBZ(std::int32_t v) override { WriteSBBZ(v); }
    // The value 2 takes away daStartAmend, daCancel and daPay until another value is written.
    void SetZFBZ(std::int32_t v) override { WriteZFBZ(v); }
    void SetSBSJ(TDateTime v) override { WriteSBSJ(v); }
    void SetFKSJ(TDateTime v) override { WriteFKSJ(v); }
    void SetSBLX(std::int32_t v) override { WriteSBLX(v); }
    void SetSRE(Currency v) override { WriteSRE(v); }
    void SetYNSE(Currency v) override { WriteYNSE(v); }
    void SetYINGKJSE(Currency v) override { WriteYINGKJSE(v); }
    void SetYKJSE(Currency v) override { WriteYKJSE(v); }
    void SetYBTSE(Currency v) override { WriteYBTSE(v); }
    // The value 3 is needed, along with SBBZ 2, before amending, cancelling or paying is offered.
    // The values 3, 4 and 5 each lead to texts of their own in GetStatusText.
    void SetSBFKBZ(std::int32_t v) override { WriteSBFKBZ(v); }
    void SetSBFKXX(const std::string& v) override { WriteSBFKXX(v); }
    // Of the values 0 to 6, which have payment texts, only 0 allows daPay, while 0, 2 and 3 allow
    // daCancel. No range is enforced here.
    void SetKKFKBZ(std::int32_t v) override { WriteKKFKBZ(v); }
    void SetKKFKXX(const std::string& v) override { WriteKKFKXX(v); }
    void SetZFPCH(const std::string& v) override { WriteZFPCH(v); }
    void SetYZPZXH(const std::string& v) override { WriteYZPZXH(v); }
    void SetYHDZSPHM(const std::string& v) override { WriteYHDZSPHM(v); }
    void SetMD5BM(const std::string& v) override { WriteMD5BM(v); }
    void GetSBLSH(std::string& out) override { out = ReadSBLSH(); }
    void SetSBLSH(const std::string& v) override { WriteSBLSH(v); }
    void GetYBLSH(std::string& out) override { out = ReadYBLSH(); }
    void GetSBXH(std::string& out) override { out = ReadSBXH(); }
    void GetYSBLSH(std::string& out) override { out = ReadYSBLSH(); }
    std::int32_t GetSYBZ() override { return ReadSYBZ(); }
    void SetYBLSH(const std::string& v) override { WriteYBLSH(v); }
    void SetSBXH(const std::string& v) override { WriteSBXH(v); }
    void SetYSBLSH(const std::string& v) override { WriteYSBLSH(v); }
    void SetSYBZ(std::int32_t v) override { WriteSYBZ(v); }
    std::int32_t GetQDSY() override { return ReadQDSY(); }
    void SetQDSY(std::int32_t v) override { WriteQDSY(v); }

    // The Read methods return values rather than references, so an override may compute its
    // result. The fields behind them are private: an override that keeps its value elsewhere
    // should replace both Read and Write, or call the base method to reach the shared field.
    virtual std::int32_t ReadKJYWRID() const { return kjywrid_; }
    // Has no Write partner. initialise takes the first part of the id from here, so an override
    // changes the ids of new records too.
    virtual std::string ReadBBLB() const { return bblb_; }
    virtual std::string ReadSDYF() const { return sdyf_; }
    virtual std::string ReadKJYF() const { return kjyf_; }
    virtual std::string ReadWYSBH() const { return wysbh_; }
    virtual std::int32_t ReadSBRS() const { return sbrs_; }
    virtual std::int32_t ReadSBRC() const { return sbrc_; }
    virtual std::int32_t ReadSBCS() const { return sbcs_; }
    virtual Currency ReadSRE() const { return sre_; }
    virtual Currency ReadYNSE() const { return ynse_; }
    virtual Currency ReadYINGKJSE() const { return yingkjse_; }
    virtual Currency ReadYKJSE() const { return ykjse_; }
    virtual Currency ReadYBTSE() const { return ybtse_; }
    // The value 1 offers daRevokeAmend as long as SBBZ is not 2. InitialiseNew does not write this
    // field, so a freshly made record keeps its 0.
    virtual std::int32_t ReadSBLX() const { return sblx_; }
    virtual std::int32_t ReadSBBZ() const { return sbbz_; }
    virtual TDateTime ReadSBSJ() const { return sbsj_; }
    virtual std::int32_t ReadSBFKBZ() const { return sbfkbz_; }
    virtual TDateTime ReadFKSJ() const { return fksj_; }
    virtual std::string ReadSBFKXX() const { return sbfkxx_; }
    virtual std::int32_t ReadKKFKBZ() const { return kkfkbz_; }
    virtual std::string ReadKKFKXX() const { return kkfkxx_; }
    virtual std::int32_t ReadZFBZ() const { return zfbz_; }
    virtual std::string ReadZFPCH() const { return zfpch_; }
    virtual std::string ReadYZPZXH() const { return yzpzxh_; }
    virtual std::string ReadYHDZSPHM() const { return yhdzsphm_; }
    virtual std::string ReadMD5BM() const { return md5bm_; }
    virtual std::string ReadYBLSH() const { return yblsh_; }
    virtual std::string ReadSBXH() const { return sbxh_; }
    virtual std::string ReadSBLSH() const { return sblsh_; }
    virtual std::string ReadYSBLSH() const { return ysblsh_; }
    virtual std::int32_t ReadSYBZ() const { return sybz_; }
    virtual std::int32_t ReadQDSY() const { return 1; }  // the stored value is never returned

    // The Write methods below only assign: they check no range, raise nothing and update no
    // related field.
    virtual void WriteKJYWRID(std::int32_t v) { kjywrid_ = v; }
    virtual void WriteSDYF(const std::string& v) { sdyf_ = v; }
    virtual void WriteKJYF(const std::string& v) { kjyf_ = v; }
    virtual void WriteWYSBH(const std::string& v) { wysbh_ = v; }
    virtual void WriteSBRS(std::int32_t v) { sbrs_ = v; }
    virtual void WriteSBRC(std::int32_t v) { sbrc_ = v; }
    // A later change does not rebuild WYSBH. A record initialised with SBCS 1 and then set to 2
    // still has an id ending in _01; the same goes for SBLX.
    virtual void WriteSBCS(std::int32_t v) { sbcs_ = v; }
    virtual void WriteSRE(Currency v) { sre_ = v; }
    virtual void WriteYNSE(Currency v) { ynse_ = v; }
    virtual void WriteYINGKJSE(Currency v) { yingkjse_ = v; }
    virtual void WriteYKJSE(Currency v) { ykjse_ = v; }
    virtual void WriteYBTSE(Currency v) { ybtse_ = v; }
    virtual void WriteSBLX(std::int32_t v) { sblx_ = v; }
    virtual void WriteSBBZ(std::int32_t v) { sbbz_ = v; }
    virtual void WriteSBSJ(TDateTime v) { sbsj_ = v; }
    virtual void WriteSBFKBZ(std::int32_t v) { sbfkbz_ = v; }
    virtual void WriteFKSJ(TDateTime v) { fksj_ = v; }
    virtual void WriteSBFKXX(const std::string& v) { sbfkxx_ = v; }
    virtual void WriteZFBZ(std::int32_t v) { zfbz_ = v; }
    virtual void WriteZFPCH(const std::string& v) { zfpch_ = v; }
    virtual void WriteKKFKBZ(std::int32_t v) { kkfkbz_ = v; }
    virtual void WriteKKFKXX(const std::string& v) { kkfkxx_ = v; }
    virtual void WriteYZPZXH(const std::string& v) { yzpzxh_ = v; }
    virtual void WriteYHDZSPHM(const std::string& v) { yhdzsphm_ = v; }
    virtual void WriteMD5BM(const std::string& v) { md5bm_ = v; }
    virtual void WriteYBLSH(const std::string& v) { yblsh_ = v; }
    virtual void WriteSBXH(const std::string& v) { sbxh_ = v; }
    virtual void WriteSBLSH(const std::string& v) { sblsh_ = v; }
    virtual void WriteYSBLSH(const std::string& v) { ysblsh_ = v; }
    virtual void WriteSYBZ(std::int32_t v) { sybz_ = v; }
    virtual void WriteQDSY(std::int32_t v) { qdsy_ = v; }

    // A new record of the month: SBCS 1, ZFBZ -2, the withholding month of the tax periods, the
    // current agent, the creation time now and a new WYSBH. Raises ServiceError when the agent or
    // the tax periods cannot be had.
    void InitialiseNew(const std::string& sdyf);
    // An amended record of the month: its type and count as given, the current local month as KJYF.
    void InitialiseForAmend(const std::string& sdyf, std::int32_t sblx, std::int32_t sbcs);

protected:
    // The family's record names its kind ("SB0701", "SB0702", "SB0703", "SB0636") when it is made.
    void setBBLB(std::string kind) { bblb_ = std::move(kind); }
    // A family whose record keeps its creation time takes it here when the record is initialised.
    virtual void stampCreated(TDateTime /*at*/) {}

private:
    // Expects SBLX and SBCS to be stored already, as both public callers do. It raises before
    // writing anything itself when there is no agent, but what the caller stored by then remains.
    void initialise(const std::string& sdyf, const std::string& kjyf);

    std::int32_t kjywrid_ = 0;
    // Empty until setBBLB is called; an id built before that would start with an underscore.
    std::string bblb_;
    std::string sdyf_, kjyf_, wysbh_;
    std::int32_t sbrs_ = 0, sbrc_ = 0, sbcs_ = 0;
    // These have no initialiser here, unlike the integers, and rely on the default construction of
    // Currency for their zero.
    Currency sre_, ynse_, yingkjse_, ykjse_, ybtse_;
    // GetStatusText treats SBBZ 0 and 1 alike, and GetAllowedActions tests only for 2.
    std::int32_t sblx_ = 0, sbbz_ = 0;
    TDateTime sbsj_;
    std::int32_t sbfkbz_ = 0;
    TDateTime fksj_;
    std::string sbfkxx_;
    // This 0 is not a neutral value: with SBBZ 2 and SBFKBZ 3 it reads as 申报成功,作废失败. The two
    // Initialise methods replace it with -2; a record filled in another way needs its ZFBZ written
    // explicitly.
    std::int32_t zfbz_ = 0;
    std::string zfpch_;
    // Also the index into the payment texts, where 0 selects 申报成功,待缴款.
    std::int32_t kkfkbz_ = 0;
    std::string kkfkxx_, yzpzxh_, yhdzsphm_, md5bm_, yblsh_, sbxh_, sblsh_, ysblsh_;
    std::int32_t sybz_ = 0;
    std::int32_t qdsy_ = 0;
};

// The list of declaration records; one counted reference per record.
class TQWT_DeclareInfos : public ComImplements<TItems, IQWT_DeclareInfos> {
public:
    using TItems::Add;
    using TItems::GetItem;
    using TItems::SetItem;
    // The using declarations above keep the base's overloads visible beside these typed ones,
    // which would otherwise hide them.
    int Add(IQWT_DeclareInfo* info) override;
    // Asks the stored item for the record interface. IndexOfWYSBH checks the same query for an
    // empty result, and callers should do so too.
    void GetItem(int index, ComPtr<IQWT_DeclareInfo>& out) override;
    void SetItem(int index, IQWT_DeclareInfo* info) override;
    // Searches from the front and returns the first match, or -1 when there is none or the list is
    // empty. The cost grows with the length of the list.
    int IndexOfWYSBH(const std::string& wysbh) override;
};

// "<kind>_<agent code>_<yyyyMMddhhnnsszzz>_<SBLX>_<SBCS, two digits at least>" at the current
// local time, or at the time given.
void NewWYSBH(const std::string& kind, const std::string& agentCode, std::int32_t sblx, std::int32_t sbcs,
              std::string& out);
// Reads no clock, so the same arguments give the same id. NewWYSBH passes it the current time, and
// only the milliseconds separate two ids made in the same second from otherwise equal values.
std::string NewWYSBHAt(const std::string& kind, const std::string& agentCode, std::int32_t sblx, std::int32_t sbcs,
                       TDateTime at);

// "<kind>_<agent code>_<yyyyMMddhhnnsszzz>_<SBLX>_<SBCS, two digits at least>" at the current
// local time, or at the time given.
void NewWYSBH(const std::string& kind, const std::string& agentCode, std::int32_t sblx, std::int32_t sbcs,
              std::string& out);
std::string NewWYSBHAt(const std::string& kind, const std::string& agentCode, std::int32_t sblx, std::int32_t sbcs,
                       TDateTime at);

}  // namespace qwt
