// The request records: heads, file items and lists, and the record of one exchange.
#include <gtest/gtest.h>

#include "kernel/intf/net.h"
#include "net/netinfo.h"
#include "net/tests/support/netenv.h"

namespace qwt {
namespace {

using test::NetEnv;

// Builds the records of one exchange and checks what they hold before and after being set: a
// head's defaults, a file list's lookups, and a record's replaceable parts. The last test asks
// both managers for operations they do not support. Tests that need the agent, an HTTP client or a
// manager begin with QWT_REQUIRE_NETENV; the file list and record part tests create their objects
// directly. Getters write into a string parameter, so this helper lets a getter's value be
// compared in one expression.
std::string text(IHttpHead* head, void (IHttpHead::*getter)(std::string&)) { return headText(head, getter); }

TEST(NetRecords, NewHeadCarriesOnlyItsDefaults) {
    QWT_REQUIRE_NETENV();
    // The head's XJHZBZ depends on this agent value: empty gives the "N" expected below, and "Y"
    // shows through in the second head.
    NetEnv::get().agent()->SetXJHZBZ("");
    auto info = makeCom<TNetInfo>();
    ComPtr<IHttpHead> head;
    info->GetResponseHead(head);
    ASSERT_TRUE(head);
    EXPECT_EQ(text(head.get(), &IHttpHead::GetRESUME), "0");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetRESUME_BEGIN), "0");
    EXPECT_EQ(text(head.get(), &IHttpHead::GetXJHZBZ), "N");
    EXPECT_EQ(head->GetYBFKSJ(), 0);
    EXPECT_EQ(head->GetYBQQCS(), 0);
    // One loop works because these getters share a signature; the braces would not deduce a type
    // if a getter with another one, such as GetYBFKSJ, were added.
    for (auto getter : {&IHttpHead::GetACTION_CODE, &IHttpHead::GetHAS_BODY, &IHttpHead::GetIS_CRYPT,
                        &IHttpHead::GetSENDER, &IHttpHead::GetTAG, &IHttpHead::GetYBFK, &IHttpHead::GetYBLSH,
                        &IHttpHead::GetJSONUrl, &IHttpHead::GetJSONUrlFK, &IHttpHead::GetSFPZ, &IHttpHead::GetVERSION})
        EXPECT_EQ(text(head.get(), getter), "");
    ComPtr<ICustomerReqHeader> header;
    head->GethttpHeader(header);
    EXPECT_FALSE(header);

    // The agent's own flag when it has one.
    NetEnv::get().agent()->SetXJHZBZ("Y");
    auto other = makeCom<THttpHead>();
    EXPECT_EQ(text(other.get(), &IHttpHead::GetXJHZBZ), "Y");
    // The agent is shared through NetEnv, so "Y" must not stay set; "N" reads the same as the
    // default.
    NetEnv::get().agent()->SetXJHZBZ("N");
}

TEST(NetRecords, FileListComparesIdentityAndRemovesOnlyWhatItHolds) {
    auto list = makeCom<TNetFileItems>();
    // twin gets the same file name as a but is never added, so a lookup by content would wrongly
    // find it at index 0.
    ComPtr<INetFileItem> a, b, twin;
    list->NewItem(a);
    list->NewItem(b);
    list->NewItem(twin);
    EXPECT_EQ(list->GetCount(), 0) << "NewItem does not add";
    a->SetFileName("a.xml");
    twin->SetFileName("a.xml");
    b->SetFileName("b.xml");
    list->Add(a.get());
    list->Add(b.get());
    EXPECT_EQ(list->IndexOf(b.get()), 1);
    EXPECT_EQ(list->IndexOf(twin.get()), -1) << "an equal but different item is not found";
    EXPECT_EQ(list->Remove(twin.get()), -1);
    EXPECT_EQ(list->GetCount(), 2);

    ComPtr<INetFileItem> c;
    list->NewItem(c);
    list->Insert(0, c.get());
    EXPECT_EQ(list->IndexOf(c.get()), 0);
    EXPECT_EQ(list->IndexOf(a.get()), 1);
    // Inserting c at 0 moved a to 1, and Remove returns the index the item had. The list c, a, b
    // becomes c, b, which is why index 1 holds b below.
    EXPECT_EQ(list->Remove(a.get()), 1);
    EXPECT_EQ(list->GetCount(), 2);
    ComPtr<INetFileItem> got;
    list->GetItem(1, got);
    EXPECT_EQ(got.get(), b.get());
    // got still holds b here, so the check also shows that an index past the end clears the
    // caller's pointer.
    list->GetItem(5, got);
    EXPECT_FALSE(got);
    list->GetItem(-1, got);
    EXPECT_FALSE(got);
}

TEST(NetRecords, RecordPartsAreItsOwnAndReplaceable) {
    auto info = makeCom<TNetInfo>();
    ComPtr<INetFileItems> files, again;
    info->GetRequestFiles(files);
    info->GetRequestFiles(again);
    ASSERT_TRUE(files);
    EXPECT_EQ(files.get(), again.get());
    auto replacement = makeCom<TNetFileItems>();
    info->SetResponseFiles(replacement.get());
    info->GetResponseFiles(again);
    EXPECT_EQ(again.get(), static_cast<INetFileItems*>(replacement.get()));
    info->SetOptions("a=1;");
    info->SetUserData("mine");
    std::string s;
    info->GetOptions(s);
    EXPECT_EQ(s, "a=1;");
    info->GetUserData(s);
    EXPECT_EQ(s, "mine");
}

TEST(NetRecords, RzxxdynrRoundTripsThroughTheClientsHeader) {
    QWT_REQUIRE_NETENV();
    auto head = makeCom<THttpHead>();
    // Starting from a non-empty string shows that the getter overwrites its output even when there
    // is nothing to read.
    std::string out = "stale";
    head->GetRZXXDYNR(out);
    EXPECT_EQ(out, "") << "no header object yet";
    // One head takes all three values in turn, so the empty string has to replace the first value,
    // and the Chinese text and full-width signs have to come back unchanged.
    for (std::string value : {"张三 zhang-san 123", "", "（全角）；符号"}) {
        head->SetRZXXDYNR(value);
        ComPtr<ICustomerReqHeader> header;
        head->GethttpHeader(header);
        ASSERT_TRUE(header) << "the HTTP client offers custom headers";
        head->GetRZXXDYNR(out);
        EXPECT_EQ(out, value);
    }
}

TEST(NetRecords, UnsupportedOperationsFailWithTheirMessage) {
    QWT_REQUIRE_NETENV();
    for (auto getter : {&IGlobalVars::GetNetManager, &IGlobalVars::GetNetManagerSxfw}) {
        ComPtr<INetManager> m;
        (NetEnv::get().globalVars()->*getter)(m);
        ASSERT_TRUE(m);
        auto info = makeCom<TNetInfo>();
        // Fetched once, before the failing calls: the manager reports through this same object, so
        // each GetErrorMsg reads the latest failure.
        ComPtr<IErrorInfo> err;
        m->GetErrorInfo(err);
        std::string msg;
        EXPECT_EQ(m->AsynHttpPost(1, info.get()), -1);
        err->GetErrorMsg(msg);
        EXPECT_EQ(msg, "TNetManager.AsynHttpPost 暂不支持");
        ComPtr<INetInfo> fetched;
        EXPECT_EQ(m->FetchData(1, fetched, 0), -1);
        err->GetErrorMsg(msg);
        EXPECT_EQ(msg, "TNetManager.FetchData 暂不支持");
        bool more = true;
        // The text expected next equals the one just read, so without clearing it a getter that
        // wrote nothing would still pass.
        msg.clear();
        EXPECT_EQ(m->FetchDataMore(1, fetched, more, 0), -1);
        EXPECT_FALSE(more);
        err->GetErrorMsg(msg);
        EXPECT_EQ(msg, "TNetManager.FetchData 暂不支持");
        EXPECT_EQ(m->GetAsynCount(), 0);
        EXPECT_FALSE(m->SendHotTrackData("x"));
    }
}

}  // namespace
}  // namespace qwt
