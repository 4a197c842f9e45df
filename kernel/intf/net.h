#pragma once
// Request records and the network managers that post them to the tax servers (XML, JSON,
// cloud channel) and to the tax-risk platform. A caller takes a manager from the
// global-variables service, asks it for a record with NewNetInfo, fills the body, posts it
// with HttpPost and reads the answer from the same record.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"  // IItems, IErrorInfo
#include "kernel/intf/httpclient.h"      // ICustomerReqHeader

namespace qwt {

// The head of one request or one response. Every text field is named after the form field it
// carries on the wire; flags hold "1"/"0" (or "Y"/"N").
struct IHttpHead : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{22EF3F54-EA63-43F8-8D7E-41DDE022FA0A}");
    virtual void GetACTION_CODE(std::string& out) = 0;
    virtual void GetCPBM(std::string& out) = 0;
    virtual void GetCREATE_DATE(std::string& out) = 0;
    virtual void GetDATA(std::string& out) = 0;
    virtual void GetHAS_BODY(std::string& out) = 0;
    virtual void GetIS_COMPRESS(std::string& out) = 0;
    virtual void GetIS_CRYPT(std::string& out) = 0;
    virtual void GetNEWSBMM(std::string& out) = 0;
    virtual void GetRESERVE(std::string& out) = 0;
    virtual void GetRESUME(std::string& out) = 0;
    virtual void GetRESUME_BEGIN(std::string& out) = 0;
    virtual void GetSBMM(std::string& out) = 0;
    virtual void GetSENDER(std::string& out) = 0;
    virtual void GetSJJMFS(std::string& out) = 0;
    virtual void GetWYSBH(std::string& out) = 0;
    virtual void GetXJHZBZ(std::string& out) = 0;
    virtual void GetZIPFILENAME(std::string& out) = 0;
    virtual void GetZYXX(std::string& out) = 0;
    virtual void GetZZDJXH(std::string& out) = 0;
    virtual void GetSBPCH(std::string& out) = 0;
    virtual void GetSWJGDM(std::string& out) = 0;

    virtual void SetACTION_CODE(const std::string& value) = 0;
    virtual void SetCPBM(const std::string& value) = 0;
    virtual void SetCREATE_DATE(const std::string& value) = 0;
    virtual void SetDATA(const std::string& value) = 0;
    virtual void SetHAS_BODY(const std::string& value) = 0;
    virtual void SetIS_COMPRESS(const std::string& value) = 0;
    virtual void SetIS_CRYPT(const std::string& value) = 0;
    virtual void SetNEWSBMM(const std::string& value) = 0;
    virtual void SetRESERVE(const std::string& value) = 0;
    virtual void SetRESUME(const std::string& value) = 0;
    virtual void SetRESUME_BEGIN(const std::string& value) = 0;
    virtual void SetSBMM(const std::string& value) = 0;
    virtual void SetSENDER(const std::string& value) = 0;
    virtual void SetSJJMFS(const std::string& value) = 0;
    virtual void SetWYSBH(const std::string& value) = 0;
    virtual void SetXJHZBZ(const std::string& value) = 0;
    virtual void SetZIPFILENAME(const std::string& value) = 0;
    virtual void SetZYXX(const std::string& value) = 0;
    virtual void SetZZDJXH(const std::string& value) = 0;
    virtual void SetSBPCH(const std::string& value) = 0;
    virtual void SetSWJGDM(const std::string& value) = 0;

    virtual void GetVERSION(std::string& out) = 0;
    virtual void SetVERSION(const std::string& value) = 0;
    virtual void GetDZBSZHH(std::string& out) = 0;
    virtual void SetDZBSZHH(const std::string& value) = 0;
    virtual void GetCAXLH(std::string& out) = 0;
    virtual void SetCAXLH(const std::string& value) = 0;
    virtual void GetZFPCH(std::string& out) = 0;
    virtual void SetZFPCH(const std::string& value) = 0;
    virtual void GetTAG(std::string& out) = 0;
    virtual void SetTAG(const std::string& value) = 0;
    virtual void GetDJXHHZBZ(std::string& out) = 0;
    virtual void SetDJXHHZBZ(const std::string& value) = 0;
    virtual void GetYBLSH(std::string& out) = 0;
    virtual void SetYBLSH(const std::string& value) = 0;
    virtual void GetYBFK(std::string& out) = 0;
    virtual void SetYBFK(const std::string& value) = 0;
    virtual std::int32_t GetYBFKSJ() = 0;
    virtual void SetYBFKSJ(std::int32_t value) = 0;
    virtual std::int32_t GetYBQQCS() = 0;
    virtual void SetYBQQCS(std::int32_t value) = 0;
    virtual void GetJSONUrl(std::string& out) = 0;
    virtual void SetJSONUrl(const std::string& value) = 0;
    virtual void GetJSONUrlFK(std::string& out) = 0;
    virtual void SetJSONUrlFK(const std::string& value) = 0;
    virtual void GetSFPZ(std::string& out) = 0;
    virtual void SetSFPZ(const std::string& value) = 0;

    // none until EnabledCustomerHttpHeader found one.
    virtual void GethttpHeader(ComPtr<ICustomerReqHeader>& out) = 0;
    // Fetches a new custom-header object from the "Default" HTTP client; whether there is one.
    virtual bool EnabledCustomerHttpHeader() = 0;
    // The custom header "rzxxDynr", Base64 of GBK text; empty when there is no header object.
    virtual void GetRZXXDYNR(std::string& out) = 0;
    virtual void SetRZXXDYNR(const std::string& value) = 0;

protected:
    ~IHttpHead() = default;
};

// One file of a request or a response.
struct INetFileItem : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{1A8B88F8-5A35-4437-ACDB-7C4015385CE5}");
    virtual void GetFileName(std::string& out) = 0;  // the bare name
    virtual void GetFilePath(std::string& out) = 0;  // the full path
    virtual void SetFileName(const std::string& value) = 0;
    virtual void SetFilePath(const std::string& value) = 0;

protected:
    ~INetFileItem() = default;
};

struct INetFileItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{4C36D39E-C911-4951-8429-2D85DA8E6DED}");
    using Parent = IItems;
    using IItems::Add;
    using IItems::GetItem;
    // none outside 0..count-1
    virtual void GetItem(int index, ComPtr<INetFileItem>& out) = 0;
    // Position of the very same object; -1 when absent.
    virtual int IndexOf(INetFileItem* item) = 0;
    virtual int Add(INetFileItem* item) = 0;
    virtual void Insert(int index, INetFileItem* item) = 0;
    // The position the item had, or -1 (list unchanged) when it is not in the list.
    virtual int Remove(INetFileItem* item) = 0;
    // A new empty item, not added to the list.
    virtual void NewItem(ComPtr<INetFileItem>& out) = 0;

protected:
    ~INetFileItems() = default;
};

// One request with its response.
struct INetInfo : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{17A3AAD9-9087-44B7-8CE5-B702BD0AAF0D}");
    virtual void GetRequestFiles(ComPtr<INetFileItems>& out) = 0;
    virtual void GetRequestHead(ComPtr<IHttpHead>& out) = 0;
    virtual void GetResponseFiles(ComPtr<INetFileItems>& out) = 0;
    virtual void GetResponseHead(ComPtr<IHttpHead>& out) = 0;
    virtual void SetRequestFiles(INetFileItems* value) = 0;
    virtual void SetRequestHead(IHttpHead* value) = 0;
    virtual void SetResponseFiles(INetFileItems* value) = 0;
    virtual void SetResponseHead(IHttpHead* value) = 0;
    virtual void GetResponseData(std::string& out) = 0;
    virtual void SetResponseData(const std::string& value) = 0;
    virtual void GetRequestData(std::string& out) = 0;
    virtual void SetRequestData(const std::string& value) = 0;
    virtual void GetErrorCode(std::string& out) = 0;
    virtual void SetErrorCode(const std::string& value) = 0;
    virtual void GetErrorMessage(std::string& out) = 0;
    virtual void SetErrorMessage(const std::string& value) = 0;
    virtual void GetReason(std::string& out) = 0;
    virtual void SetReason(const std::string& value) = 0;
    virtual void GetOptions(std::string& out) = 0;
    virtual void SetOptions(const std::string& value) = 0;
    virtual void GetUserData(std::string& out) = 0;
    virtual void SetUserData(const std::string& value) = 0;

protected:
    ~INetInfo() = default;
};

// The common interface of the XML, tax-risk, JSON and cloud-channel managers.
// Operations that are not supported by a manager (AsynHttpPost, FetchData and FetchDataMore of
// the XML and tax-risk managers) return -1 and leave their message ("TNetManager.AsynHttpPost 暂不支持",
// "TNetManager.FetchData 暂不支持") in the error information: no exception crosses the library.
struct INetManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{AFE0DE50-13C0-40D2-8625-BAEDA0A46CBF}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual std::int32_t Init() = 0;
    // 0 success; otherwise -1, a server result code or an HTTP client error code.
    virtual std::int32_t HttpPost(INetInfo* info) = 0;
    virtual std::int32_t TestConnect() = 0;
    virtual void NewNetInfo(const std::string& actionCode, ComPtr<INetInfo>& out) = 0;
    virtual std::int32_t GetAsynCount() = 0;
    virtual std::int32_t AsynHttpPost(std::int32_t tag, INetInfo* info) = 0;
    virtual std::int32_t FetchData(std::int32_t tag, ComPtr<INetInfo>& out, std::int32_t wait) = 0;
    virtual void CancelAsynRequest(std::int32_t tag) = 0;
    virtual bool SendHotTrackData(const std::string& data) = 0;
    // FetchData that also says whether the tag still has posted requests whose answer has not been
    // collected, so a caller reads answers until none is left; false after a failure.
    virtual std::int32_t FetchDataMore(std::int32_t tag, ComPtr<INetInfo>& out, bool& more, std::int32_t wait) = 0;

protected:
    ~INetManager() = default;
};

}  // namespace qwt
