#pragma once
// The request records shared by the four network managers: request and response heads, file
// items and lists, and the record of one exchange.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/items.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/net.h"

namespace qwt {

// What every manager answers while the login is offline.
inline constexpr const char* kOfflineText =
    "当前为离线登录模式，请先在系统右上角点击【登录状态】切换到在线登录模式后再来执行此操作。";

// What the user is told of the servers' refusal: their message, or, when they sent none (empty,
// blank or null), the code's own text: the token codes "19008" and "19009" say the login token
// failed, "10042" that the request is still being processed, and any other code is named with
// the note that the servers gave no reason.
std::string ServerRefusalText(const std::string& code, const std::string& message);

// The current withholding agent of the global variables, or none.
ComPtr<IKjywrInfo> CurrentAgent();


class THttpHead : public ComObject<IHttpHead> {
public:
    // Reads the current agent's XJHZBZ ("N" when empty or when there is no agent).
    THttpHead();

#define QWT_HEAD_TEXT(F)                                                \
    void Get##F(std::string& out) override { out = F##_; }              \
    void Set##F(const std::string& value) override { F##_ = value; }
    QWT_HEAD_TEXT(ACTION_CODE)
    QWT_HEAD_TEXT(CPBM)
    QWT_HEAD_TEXT(CREATE_DATE)
    QWT_HEAD_TEXT(DATA)
    QWT_HEAD_TEXT(HAS_BODY)
    QWT_HEAD_TEXT(IS_COMPRESS)
    QWT_HEAD_TEXT(IS_CRYPT)
    QWT_HEAD_TEXT(NEWSBMM)
    QWT_HEAD_TEXT(RESERVE)
    QWT_HEAD_TEXT(RESUME)
    QWT_HEAD_TEXT(RESUME_BEGIN)
    QWT_HEAD_TEXT(SBMM)
    QWT_HEAD_TEXT(SENDER)
    QWT_HEAD_TEXT(SJJMFS)
    QWT_HEAD_TEXT(WYSBH)
    QWT_HEAD_TEXT(XJHZBZ)
    QWT_HEAD_TEXT(ZIPFILENAME)
    QWT_HEAD_TEXT(ZYXX)
    QWT_HEAD_TEXT(ZZDJXH)
    QWT_HEAD_TEXT(SBPCH)
    QWT_HEAD_TEXT(SWJGDM)
    QWT_HEAD_TEXT(VERSION)
    QWT_HEAD_TEXT(DZBSZHH)
    QWT_HEAD_TEXT(CAXLH)
    QWT_HEAD_TEXT(ZFPCH)
    QWT_HEAD_TEXT(TAG)
    QWT_HEAD_TEXT(DJXHHZBZ)
    QWT_HEAD_TEXT(YBLSH)
    QWT_HEAD_TEXT(YBFK)
    QWT_HEAD_TEXT(JSONUrl)
    QWT_HEAD_TEXT(JSONUrlFK)
    QWT_HEAD_TEXT(SFPZ)
#undef QWT_HEAD_TEXT
    std::int32_t GetYBFKSJ() override { return YBFKSJ_; }
    void SetYBFKSJ(std::int32_t value) override { YBFKSJ_ = value; }
    std::int32_t GetYBQQCS() override { return YBQQCS_; }
    void SetYBQQCS(std::int32_t value) override { YBQQCS_ = value; }

    void GethttpHeader(ComPtr<ICustomerReqHeader>& out) override { out = httpHeader_; }
    bool EnabledCustomerHttpHeader() override;
    void GetRZXXDYNR(std::string& out) override;
    void SetRZXXDYNR(const std::string& value) override;

private:
    std::string ACTION_CODE_, CPBM_, CREATE_DATE_, DATA_, HAS_BODY_, IS_COMPRESS_, IS_CRYPT_, NEWSBMM_,
        RESERVE_, RESUME_{"0"}, RESUME_BEGIN_{"0"}, SBMM_, SENDER_, SJJMFS_, WYSBH_, XJHZBZ_{"N"}, ZIPFILENAME_,
        ZYXX_, ZZDJXH_, SBPCH_, SWJGDM_, VERSION_, DZBSZHH_, CAXLH_, ZFPCH_, TAG_, DJXHHZBZ_, YBLSH_, YBFK_,
        JSONUrl_, JSONUrlFK_, SFPZ_;
    std::int32_t YBFKSJ_ = 0;
    std::int32_t YBQQCS_ = 0;
    ComPtr<ICustomerReqHeader> httpHeader_;
};

class TNetFileItem : public ComObject<INetFileItem> {
public:
    TNetFileItem() = default;
    TNetFileItem(std::string name, std::string path) : name_(std::move(name)), path_(std::move(path)) {}
    void GetFileName(std::string& out) override { out = name_; }
    void GetFilePath(std::string& out) override { out = path_; }
    void SetFileName(const std::string& value) override { name_ = value; }
    void SetFilePath(const std::string& value) override { path_ = value; }

private:
    std::string name_;
    std::string path_;
};

class TNetFileItems : public ComImplements<TItems, INetFileItems> {
public:
    using TItems::Add;
    using TItems::GetItem;
    void GetItem(int index, ComPtr<INetFileItem>& out) override;
    int IndexOf(INetFileItem* item) override;
    int Add(INetFileItem* item) override;
    void Insert(int index, INetFileItem* item) override;
    int Remove(INetFileItem* item) override;
    void NewItem(ComPtr<INetFileItem>& out) override;

    // Adds a new item with the given name and path.
    void addFile(const std::string& name, const std::string& path);
};

// Inside this library only: plain files and folders of an exchange that go away with its
// record (decrypted answers, unpack folders), since the caller reads the answer from them.
struct INetTempFiles : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{6F2C0B1E-9D47-4E5A-8C31-7A0E5B9D2C44}");
    virtual void AddTempPath(const std::string& path) = 0;

protected:
    ~INetTempFiles() = default;
};

class TNetInfo : public ComObject<INetInfo, INetTempFiles> {
public:
    TNetInfo();
    ~TNetInfo() override;
    void AddTempPath(const std::string& path) override { tempPaths_.push_back(path); }

    void GetRequestFiles(ComPtr<INetFileItems>& out) override { out = requestFiles_; }
    void GetRequestHead(ComPtr<IHttpHead>& out) override { out = requestHead_; }
    void GetResponseFiles(ComPtr<INetFileItems>& out) override { out = responseFiles_; }
    void GetResponseHead(ComPtr<IHttpHead>& out) override { out = responseHead_; }
    void SetRequestFiles(INetFileItems* value) override { requestFiles_ = value; }
    void SetRequestHead(IHttpHead* value) override { requestHead_ = value; }
    void SetResponseFiles(INetFileItems* value) override { responseFiles_ = value; }
    void SetResponseHead(IHttpHead* value) override { responseHead_ = value; }
#define QWT_INFO_TEXT(F)                                                \
    void Get##F(std::string& out) override { out = F##_; }              \
    void Set##F(const std::string& value) override { F##_ = value; }
    QWT_INFO_TEXT(ResponseData)
    QWT_INFO_TEXT(RequestData)
    QWT_INFO_TEXT(ErrorCode)
    QWT_INFO_TEXT(ErrorMessage)
    QWT_INFO_TEXT(Reason)
    QWT_INFO_TEXT(Options)
    QWT_INFO_TEXT(UserData)
#undef QWT_INFO_TEXT

private:
    ComPtr<IHttpHead> requestHead_;
    ComPtr<IHttpHead> responseHead_;
    ComPtr<INetFileItems> requestFiles_;
    ComPtr<INetFileItems> responseFiles_;
    std::string ResponseData_, RequestData_, ErrorCode_, ErrorMessage_, Reason_, Options_, UserData_;
    std::vector<std::string> tempPaths_;
};

// Small readers for the managers: the field of a head (empty for none).
inline std::string headText(IHttpHead* head, void (IHttpHead::*getter)(std::string&)) {
    std::string s;
    if (head) (head->*getter)(s);
    return s;
}

}  // namespace qwt
