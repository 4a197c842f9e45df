// Loading and looking up 20,000 payees of one agent, against a raw read of the same rows through
// the same database component in the same run.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/info/dbloader.h"
#include "kernel/tests/support/test_host.h"
#include "payees/nsrdao.h"
#include "payees/nsrmanager.h"
#include "payees/nsrrules.h"

namespace {

using namespace qwt;
using Clock = std::chrono::steady_clock;

class BenchManager : public payees::TTaxNsrManager {
public:
    payees::NsrContext context;

protected:
    payees::NsrContext resolveContext() override { return context; }
};

std::string idCard(const std::string& body) { return body + payees::IdCardCheckChar(body); }

template <class F>
double medianMs(int runs, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

}  // namespace

int main() {
    qwt::test::TestHost::start();
    char pattern[] = "/tmp/payeesbenchXXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = std::string(pattern) + "/";
    ComPtr<IDBService> service;
    if (!NewDBService(qwt::test::appDir() + "/dbhub.so", service)) return 1;
    const std::string config =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DBCONFIG><DATABASES><DATABASE><NAME>Bench</NAME>"
        "<ENABLE>True</ENABLE><DBTYPE>SQLITE3</DBTYPE><CONTYPE>SQLITE</CONTYPE><LOCALDB>" + folder +
        "bench.db</LOCALDB><CONSTR>Provider=wxsqlite3.dll;Data Source=%LOCALDB%;Username=;Password=bench;</CONSTR>"
        "</DATABASE></DATABASES></DBCONFIG>";
    ComPtr<IDBMechanism> db;
    if (!service->LoadConfigText(folder, config, 0, 0) || !service->GetConnection("Bench", db)) return 1;

    constexpr int kCount = 20000;
    auto fill = [&](std::int32_t agent) {
        auto m = makeCom<BenchManager>();
        m->context = {db, agent, "202405"};
        m->Init("", 0);
        ComPtr<INsrItems> list;
        m->NewNsrItems(list);
        for (int i = 0; i < kCount; ++i) {
            char body[18];
            std::snprintf(body, sizeof body, "%06d19900101%03d", 110000 + i / 1000, i % 1000);
            ComPtr<INsrItem> p;
            m->NewNsrItem(p);
            p->SetXM("测试员工");
            p->SetZZLX("201");
            p->SetZZHM(idCard(body));
            p->SetGJ("156");
            p->SetRZSGLX(10);
            p->SetLXDH("13800000000");
            list->AddNsr(p.get());
        }
        return m->SaveObjects(list.get(), nullptr) == 0;
    };
    double saveMs = medianMs(1, [&] { fill(1); });
    fill(2);  // a second agent's rows that every query must leave out

    // Baseline: every column of the agent's rows read as text, no records made.
    const payees::SqlFilter all = payees::BuildFilter(1, nullptr, today());
    double rawMs = medianMs(5, [&] {
        ComPtr<IDBQuery> q;
        db->NewQuery(0, q);
        q->SetSQL(std::string("SELECT * FROM ") + payees::kMainTable + " z WHERE z.KJYWRID = ?");
        q->BindInt64(1, 1);
        q->Open();
        ComPtr<IDBRecord> rec;
        q->GetRecord(rec);
        std::vector<ComPtr<IDBValue>> values(static_cast<std::size_t>(rec->GetFieldCount()));
        for (std::size_t i = 0; i < values.size(); ++i) rec->GetValueByIndex(static_cast<int>(i), values[i]);
        std::string text;
        while (!q->Eof()) {
            for (auto& v : values) v->AsText(text);
            q->Next();
        }
        q->Close();
    });
    int loaded = 0;
    double loadMs = medianMs(5, [&] {
        auto m = makeCom<BenchManager>();
        m->context = {db, 1, "202405"};
        m->Init("", 0);
        loaded = m->GetNsrCount();
    });
    auto m = makeCom<BenchManager>();
    m->context = {db, 1, "202405"};
    m->Init("", 0);
    ComPtr<INsrItems> items;
    m->GetNsrItems(items);
    std::vector<std::string> ids;
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<INsrItem> p;
        items->GetItem(i, p);
        std::string id;
        p->GetNSRID(id);
        ids.push_back(id);
    }
    int hits = 0;
    double lookupMs = medianMs(5, [&] {
        for (const auto& id : ids) hits += items->IndexOfNSRID(id) >= 0;
    });
    ComPtr<INsrQueryCondition> c;
    m->NewQueryCondition(c);
    ComPtr<INsrItems> page;
    m->NewNsrItems(page);
    std::int32_t total = 0;
    double pageMs = medianMs(5, [&] { m->LoadObjectsByPage(page.get(), true, nullptr, c.get(), 20, 500, total); });

    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    std::printf("payees loaded %d (of %d per agent), lookups hit %d\n", loaded, kCount, hits / 5);
    std::printf("RESULT payees_save_20000_ms %.1f ms\n", saveMs);
    std::printf("RESULT payees_raw_read_ms %.1f ms\n", rawMs);
    std::printf("RESULT payees_load_20000_ms %.1f ms\n", loadMs);
    std::printf("RESULT payees_load_ratio %.2f x\n", loadMs / rawMs);
    std::printf("RESULT payees_lookup_ns %.1f ns\n", lookupMs * 1e6 / static_cast<double>(ids.size()));
    std::printf("RESULT payees_page_500_ms %.1f ms\n", pageMs);
    return loaded == kCount ? 0 : 1;
}
