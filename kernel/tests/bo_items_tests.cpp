// The item list: positions, ownership of the items and the change handler.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kernel/bo/items.h"
#include "kernel/bo/keyeditems.h"

namespace qwt::test {
namespace {

struct ITestItem : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3B1E0C11-6D2A-4C55-9A0F-7E21C4D80A01}");
    virtual int id() = 0;

protected:
    ~ITestItem() = default;
};

class TestItem : public ComObject<ITestItem> {
public:
    TestItem(int id, std::vector<int>* gone = nullptr) : id_(id), gone_(gone) {}
    ~TestItem() override {
        if (gone_) gone_->push_back(id_);
    }
    int id() override { return id_; }

private:
    int id_;
    std::vector<int>* gone_;  // not owned
};

int idAt(IItems* items, int index) {
    auto it = itemAs<ITestItem>(items, index);
    return it ? it->id() : -1;
}

struct Recorder {
    std::vector<std::pair<int, ListNotification>> events;
    static void onNotify(void* ctx, IInterface* item, ListNotification action) {
        auto typed = queryAs<ITestItem>(item);
        static_cast<Recorder*>(ctx)->events.emplace_back(typed ? typed->id() : -1, action);
    }
    ItemsNotify handler() { return {&Recorder::onNotify, this}; }
};

TEST(Items, PositionsAndBounds) {
    ComPtr<IItems> items = NewItems();
    ComPtr<IInterface> out;
    items->GetItem(0, out);
    EXPECT_FALSE(out);
    EXPECT_EQ(items->Add(makeCom<TestItem>(10).get()), 0);
    EXPECT_EQ(items->Add(makeCom<TestItem>(11).get()), 1);
    EXPECT_EQ(items->Add(makeCom<TestItem>(12).get()), 2);
    EXPECT_EQ(items->GetCount(), 3);
    items->GetItem(-1, out);
    EXPECT_FALSE(out);
    items->GetItem(3, out);
    EXPECT_FALSE(out);

    items->Delete(0);
    EXPECT_EQ(items->GetCount(), 2);
    EXPECT_EQ(idAt(items.get(), 0), 11);
    EXPECT_EQ(idAt(items.get(), 1), 12);

    items->Exchange(0, 1);
    EXPECT_EQ(idAt(items.get(), 0), 12);
    items->SetItem(1, makeCom<TestItem>(20).get());
    EXPECT_EQ(idAt(items.get(), 1), 20);

    // invalid indexes change nothing
    items->Delete(5);
    items->Exchange(0, 9);
    items->SetItem(-1, nullptr);
    EXPECT_EQ(items->GetCount(), 2);
    EXPECT_EQ(idAt(items.get(), 0), 12);
    EXPECT_EQ(items->GetObject(), dynamic_cast<TItems*>(items.get()));
    EXPECT_FALSE(itemAs<IBusinessObject>(items.get(), 0));
}

TEST(Items, TheListKeepsItsItemsAlive) {
    std::vector<int> gone;
    ComPtr<IItems> items = NewItems();
    {
        auto a = makeCom<TestItem>(1, &gone);
        auto b = makeCom<TestItem>(2, &gone);
        items->Add(a.get());
        items->Add(b.get());
    }
    EXPECT_TRUE(gone.empty());
    EXPECT_EQ(idAt(items.get(), 1), 2);
    items->Delete(0);
    EXPECT_EQ(gone, std::vector<int>{1});
    items->SetItem(0, makeCom<TestItem>(3, &gone).get());
    EXPECT_EQ(gone, (std::vector<int>{1, 2}));
    items.reset();
    EXPECT_EQ(gone, (std::vector<int>{1, 2, 3}));
}

TEST(Items, ChangeHandlerHearsEveryAddAndDelete) {
    Recorder rec;
    ComPtr<IItems> items = NewItems();
    items->SetOnNotify(rec.handler());
    ItemsNotify current;
    items->GetOnNotify(current);
    EXPECT_EQ(current.context, &rec);

    for (int i = 1; i <= 3; ++i) items->Add(makeCom<TestItem>(i).get());
    items->Delete(1);
    items->Exchange(0, 1);  // no add or delete
    items->SetItem(0, makeCom<TestItem>(9).get());
    items->Clear();
    EXPECT_EQ(items->GetCount(), 0);
    using N = ListNotification;
    std::vector<std::pair<int, ListNotification>> expected = {
        {1, N::Added}, {2, N::Added}, {3, N::Added}, {2, N::Deleted}, {1, N::Deleted}, {9, N::Deleted}};
    EXPECT_EQ(rec.events, expected);

    // destroying the list clears it, once per item
    rec.events.clear();
    items->Add(makeCom<TestItem>(5).get());
    items.reset();
    expected = {{5, N::Added}, {5, N::Deleted}};
    EXPECT_EQ(rec.events, expected);
}

TEST(Items, NoHandlerAfterItIsUnset) {
    Recorder rec;
    ComPtr<IItems> items = NewItems();
    items->SetOnNotify(rec.handler());
    items->SetOnNotify({});
    items->Add(makeCom<TestItem>(1).get());
    items->Clear();
    EXPECT_TRUE(rec.events.empty());
}

}  // namespace
}  // namespace qwt::test

// The keyed lists' look-up table: every number found after many growths, numbers that share
// their low bits kept apart, a later position replacing an earlier one, nothing left after clear.
TEST(PositionTable, FindsEveryNumberItWasGiven) {
    qwt::PositionTable table;
    EXPECT_EQ(table.find(7), -1);
    constexpr int kCount = 100000;
    for (int i = 0; i < kCount; ++i) table.set(static_cast<std::uint64_t>(i) << 32, i);  // low bits all zero
    table.set(0, 4242);                                                                  // a number given again
    table.set(1, 1);
    for (int i = 1; i < kCount; ++i) ASSERT_EQ(table.find(static_cast<std::uint64_t>(i) << 32), i) << i;
    EXPECT_EQ(table.find(0), 4242);
    EXPECT_EQ(table.find(1), 1);
    EXPECT_EQ(table.find(2), -1);
    EXPECT_EQ(table.find(static_cast<std::uint64_t>(kCount) << 32), -1);
    table.clear();
    EXPECT_EQ(table.find(1), -1);
    table.reserve(10);
    table.set(1, 0);
    EXPECT_EQ(table.find(1), 0);
}

// The first position of each text: a text met again answers its first position, also when every
// text has the same number (each hit is confirmed against the earlier text, and a mismatch reads
// the earlier positions in order), and a position without a text is passed over.
namespace {
struct OneNumber {
    std::uint64_t operator()(std::string_view) const { return 42; }
};
template <class Number>
void expectFirstPositions() {
    const std::vector<std::string> texts = {"a", "b", "", "a", "c", "b", "b", "c", "d"};
    const std::vector<int> first = {-1, -1, -1, 0, -1, 1, 1, 4, -1};
    qwt::FirstPositions<Number> seen;
    seen.reserve(texts.size());
    auto textAt = [&](int at, std::string& out) {
        if (texts[static_cast<std::size_t>(at)].empty()) return false;  // a position without a text
        out = texts[static_cast<std::size_t>(at)];
        return true;
    };
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].empty()) continue;
        EXPECT_EQ(seen.firstOrNote(texts[i], static_cast<int>(i), textAt), first[i]) << i;
    }
}
}  // namespace

TEST(FirstPositions, AnswersTheFirstPositionOfATextMetAgain) {
    expectFirstPositions<std::hash<std::string_view>>();
    expectFirstPositions<OneNumber>();
}
