/*
 * Plays the service side of a query for pending confirmations. A caller takes an empty list from
 * NewNoticeList, passes it to QueryPendingConfirmations and finds one NoticePerson added for each
 * comma-separated id. With refuse set the list stays as it was, and the reason is read through
 * GetErrorInfo. Answers are appended, so a list used for two queries holds both.
 */
#pragma once
// A scripted message centre for the tests that ask who must still confirm an invitation: one
// entry per payee id asked for, in the state its script gives that id ("2" when none), or a
// refusal with a reason; every question is kept.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "kernel/info/errorinfo.h"
#include "kernel/intf/notice.h"
#include "kernel/tests/support/notice_person.h"

namespace qwt::test {

class NoticePeople : public ComObject<INoticeInfos> {
public:
    std::vector<ComPtr<IBusinessObject>> items;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(items.size()); }
    void GetItem(std::int32_t i, ComPtr<IBusinessObject>& out) override {
        // With two items, 0 and 1 give an entry, while -1 and 2 give null.
        out = i >= 0 && i < GetCount() ? items[static_cast<std::size_t>(i)] : nullptr;
    }
    std::int32_t Add(IBusinessObject* item) override {
        items.emplace_back(item);
        // The index of the entry just added: 0 for the first.
        return GetCount() - 1;
    }
    // Needs an index from 0 to GetCount() - 1; there is no range check as in GetItem.
    void Delete(std::int32_t i) override { items.erase(items.begin() + i); }
    void Clear() override { items.clear(); }
    void Sort(const std::string&, const std::string&, bool, bool) override {}
};

class ScriptedNoticeCentre : public ComObject<INoticeManager> {
public:
    // One object for the centre's whole life. A later successful query does not clear it, so the
    // return value has to be looked at first.
    ComPtr<TErrorInfo> error = makeCom<TErrorInfo>();
    std::map<std::string, std::string> states;  // NSRID -> QRZT
    bool refuse = false;
    struct Asked {
        std::string sdyf, ids;
    };
    std::vector<Asked> asked;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error; }
    void NewNoticeList(ComPtr<INoticeInfos>& out) override { out = makeCom<NoticePeople>(); }
    bool SendConfirmInvitation(const std::string&, const std::string&, INoticeInfos*, TDateTime,
                               IProgressView*) override {
        return false;
    }
    std::int32_t QueryPendingConfirmations(const std::string& sdyf, const std::string& ids, IProgressView*, TDateTime,
                                           INoticeInfos* list) override {
        // Recorded before the refusal, so refused questions are in the list too.
        asked.push_back({sdyf, ids});
        if (refuse) {
            error->SetError(1, "查询确认邀请状态失败：服务器繁忙。");
            return -1;
        }
        std::size_t from = 0;
        // For "A,B" (size 3) the first round takes "A" and sets from to 2; the second finds no
        // comma, takes "B" up to 3 and sets from to 4, which ends the loop. The <= matters for an
        // empty last part: "A," also yields an entry with an empty id, and so does an empty ids.
        while (from <= ids.size()) {
            const std::size_t to = std::min(ids.find(',', from), ids.size());
            const std::string id = ids.substr(from, to - from);
            const auto state = states.find(id);
            list->Add(makeCom<NoticePerson>(std::map<std::string, std::string>{
                          {"NSRID", id}, {"QRZT", state == states.end() ? "2" : state->second}})
                          .get());
            from = to + 1;
        }
        return 0;
    }
};

}  // namespace qwt::test
