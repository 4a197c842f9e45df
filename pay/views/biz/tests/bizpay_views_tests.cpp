// The business-income payment views through their widgets, over a business-income payment
// service of the tests' own (the host's service is outside this library): the entry's codes, the
// states and channels a load asks for, the once-per-agent agreement download, the UnionPay
// reminder and page, and the QR picture read back by a QR reader.
#include <QCheckBox>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QDesktopServices>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <map>
#include <qrencode.h>
#include <sstream>

#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/tests/support/tempfolder.h"
#include "pay/views/biz/bizentry.h"
#include "kernel/bo/declare/states.h"
#include "pay/core/rules/bizrules.h"
#include "pay/views/biz/paylistviews.h"
#include "pay/views/biz/qrpreview.h"
#include "pay/views/widgets/paydialogs.h"
#include "shell/login/tests/qrdecode.h"
#include "testing/views/viewsfixture.h"
#include "viewfw/grid/vstviewer.h"
#include "pay/views/biz/tests/bizfixture.h"

namespace qwt::pay::biz::test {
namespace {

using testsupport::ViewsTest;
using testsupport::WhenModal;
namespace fs = std::filesystem;

// A PNG of a QR symbol holding text, made with the encoder the program folder ships.
QByteArray QRPng(const std::string& text) {
    // Version 0 lets the encoder take the smallest symbol that fits, and 8-bit mode carries the
    // UTF-8 bytes of Chinese names. The symbol belongs to the caller, so QRcode_free is given as
    // the deleter.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1),
                                                    QRcode_free);
    // n counts modules with the margin on both sides. A symbol 21 modules wide gives n = 25 and a
    // picture of 150 by 150 pixels. The white margin helps a reader find the edge of the symbol.
    const int margin = 2, scale = 6, n = code->width + 2 * margin;
    QImage img(n * scale, n * scale, QImage::Format_RGB32);
    img.fill(Qt::white);
    // data holds one byte for each module, row after row, and its lowest bit says whether the
    // module is dark. A dark module becomes a block of 6 by 6 pixels: with the margin of 2, module
    // (0, 0) covers pixels 12 to 17 both ways.
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx) img.setPixel((x + margin) * scale + dx, (y + margin) * scale + dy, 0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return png;
}

// What is still owed on an item, with a fixed amount that the grid shows as 120. With status 0 an
// item stays in a view's list, while -1 makes the load drop it.
class TArrears : public ComObject<ISCJYArrears> {
public:
    std::int32_t status = 0;
    std::int32_t GetStatus() override { return status; }
    Currency GetYBTYE() override { return Currency::fromInt(120); }
    Currency GetZNJ() override { return Currency(); }
    void GetJKQX(std::string& out) override { out = "2026-01-15"; }
};

// An account as the agreement view shows it: the two texts are joined with a hyphen, so 工商银行 and
// 6222001 read 工商银行-6222001. The id is what an item keeps as its choice.
class TAccount : public ComObject<ISCJYAccount> {
public:
    TAccount(std::string id, std::string bank, std::string number) : id_(id), bank_(bank), number_(number) {}
    void GetDJUUID(std::string& out) override { out = id_; }
    void GetText1(std::string& out) override { out = bank_; }
    void GetText2(std::string& out) override { out = number_; }

private:
    std::string id_, bank_, number_;
};

class TAccounts : public ComObject<ISCJYAccounts> {
public:
    std::vector<ComPtr<ISCJYAccount>> v;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(v.size()); }
    void GetItem(std::int32_t i, ComPtr<ISCJYAccount>& out) override {
        // An index outside the list gives null. The range is checked on the signed value, because
        // the cast would turn a negative index into a very large one.
        out = i >= 0 && i < GetCount() ? v[static_cast<std::size_t>(i)] : nullptr;
    }
    void FindByDJUUID(const std::string& id, ComPtr<ISCJYAccount>& out) override {
        // Cleared first, so an unknown id gives null. The loop runs to the end, so if two accounts
        // shared an id the later one would be given.
        out = nullptr;
        for (const auto& a : v) {
            std::string k;
            a->GetDJUUID(k);
            if (k == id) out = a;
        }
    }
};

// Plain fields behind the interface: a test prepares an item by writing them and reads what a view
// did from the same place. arrears is null until a download fills it, while accounts starts as an
// empty list that a test can fill directly.
class TItem : public ComObject<ISCJYTaxPayItem> {
public:
    std::string xm, nsrid, qsq = "2025-10-01", qsz = "2025-12-31", qrNumber, qrPicture, sxsj, voucher, uuid;
    std::int32_t bblb = 1, jkzt = 0, channel = 0, lock = 0;
    ComPtr<TArrears> arrears;
    ComPtr<TAccounts> accounts = makeCom<TAccounts>();
    void GetXM(std::string& o) override { o = xm; }
    void GetNSRID(std::string& o) override { o = nsrid; }
    std::int32_t GetBBLB() override { return bblb; }
    std::int32_t GetSBLX() override { return 1; }
    std::int32_t GetJKZT() override { return jkzt; }
    void SetJKZT(std::int32_t v) override { jkzt = v; }
    void GetSKSSQQ(std::string& o) override { o = qsq; }
    void GetSKSSQZ(std::string& o) override { o = qsz; }
    std::int32_t GetChannel() override { return channel; }
    void SetChannel(std::int32_t v) override { channel = v; }
    void GetArrears(ComPtr<ISCJYArrears>& o) override { o = arrears; }
    void GetAccounts(ComPtr<ISCJYAccounts>& o) override { o = accounts; }
    void GetSFXYDJUUID(std::string& o) override { o = uuid; }
    void SetSFXYDJUUID(const std::string& v) override { uuid = v; }
    void GetVoucherNumber(std::string& o) override { o = voucher; }
    std::int32_t GetLockFlag() override { return lock; }
    void GetQRNumber(std::string& o) override { o = qrNumber; }
    void GetQRPicture(std::string& o) override { o = qrPicture; }
    void GetSXSJ(std::string& o) override { o = sxsj; }
};

class TItems : public ComObject<ISCJYTaxPayItems> {
public:
    std::vector<ComPtr<ISCJYTaxPayItem>> v;
    std::int32_t GetCount() override { return static_cast<std::int32_t>(v.size()); }
    void GetItem(std::int32_t i, ComPtr<ISCJYTaxPayItem>& o) override {
        o = i >= 0 && i < GetCount() ? v[static_cast<std::size_t>(i)] : nullptr;
    }
    // The list refers to the caller's object and makes no copy, so a change made through one list
    // shows in each list that holds the item.
    void Add(ISCJYTaxPayItem* item) override { v.emplace_back(item); }
    // Unlike GetItem, this does no range check: i must be an index within the list.
    void Delete(std::int32_t i) override { v.erase(v.begin() + i); }
    void Clear() override { v.clear(); }
};

// Records what a view asks for. The fake manager does not filter by it, so a test reads the
// channels and states back from the view's last condition instead of judging them by the rows.
class TCondition : public ComObject<ISCJYQueryCondition> {
public:
    std::vector<std::int32_t> channels, states;
    std::int32_t bblb = 0;
    std::string xm, zzhm, from, to, nsrid;
    void AddChannel(std::int32_t c) override { channels.push_back(c); }
    std::int32_t GetChannelCount() override { return static_cast<std::int32_t>(channels.size()); }
    // at() throws on an index outside the list, so a wrong index ends the test with an error
    // instead of reading stray memory.
    std::int32_t GetChannel(std::int32_t i) override { return channels.at(static_cast<std::size_t>(i)); }
    void SetBBLB(std::int32_t v) override { bblb = v; }
    std::int32_t GetBBLB() override { return bblb; }
    void AddState(std::int32_t s) override { states.push_back(s); }
    std::int32_t GetStateCount() override { return static_cast<std::int32_t>(states.size()); }
    std::int32_t GetState(std::int32_t i) override { return states.at(static_cast<std::size_t>(i)); }
    void SetXM(const std::string& v) override { xm = v; }
    void GetXM(std::string& o) override { o = xm; }
    void SetZZHM(const std::string& v) override { zzhm = v; }
    void GetZZHM(std::string& o) override { o = zzhm; }
    void SetPeriod(const std::string& f, const std::string& t) override { from = f, to = t; }
    void GetPeriod(std::string& f, std::string& t) override { f = from, t = to; }
    void SetOption(std::int32_t) override {}
    void SetNSRID(const std::string& v) override { nsrid = v; }
    void GetNSRID(std::string& o) override { o = nsrid; }
};

// The business-income payment service as the views see it: its items are the test's, every call
// is counted.
class TFakeManager : public ComObject<ISCJYTaxPayManager> {
public:
    // Held by their own class and not by the interface, so a test can reach the fields behind the
    // methods.
    std::vector<ComPtr<TItem>> items;
    // Reading a name that was never counted adds it with 0, so a test can compare with 0 even when
    // the call did not happen.
    std::map<std::string, int> calls;
    // The slash and the plus sign have a meaning of their own in a web address, so this content
    // shows whether the page's address escapes it.
    std::string payContent = "PAY-CONTENT/1+2";
    ComPtr<IErrorInfo> error;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error; }
    void CreateQueryCondition(ComPtr<ISCJYQueryCondition>& out) override { out = makeCom<TCondition>(); }
    // The condition is ignored and the test's items are all given. The list is new at each call,
    // so taking an item out of it leaves items whole, but the item objects are shared and keep
    // what a view writes to them.
    std::int32_t LoadDeclareItems(ComPtr<ISCJYTaxPayItems>& out, ISCJYQueryCondition*, IProgressView*) override {
        ++calls["LoadDeclareItems"];
        auto list = makeCom<TItems>();
        for (const auto& i : items) list->Add(i.get());
        out = list;
        return 0;
    }
    std::int32_t DownLoadDeclareItems(ISCJYTaxPayItems* list, IProgressView*) override {
        ++calls["DownLoadDeclareItems"];
        for (std::int32_t i = 0; i < list->GetCount(); ++i) {
            ComPtr<ISCJYTaxPayItem> it;
            list->GetItem(i, it);
            // The cast reaches fields that the interface does not offer. It relies on the list
            // holding items of this file's own class.
            auto* item = dynamic_cast<TItem*>(it.get());
            // Arrears that a test has set are left alone: an item prepared with status -1 must
            // still have it after the download. Other items get the default with 120 to pay.
            if (!item->arrears) item->arrears = makeCom<TArrears>();
        }
        return 0;
    }
    // The comma operator counts the call first and then returns 0, the result for success. The
    // methods written this way do nothing else, so the items keep their state after a payment or a
    // query.
    std::int32_t DownLoadSFXY(ISCJYTaxPayItems*, IProgressView*) override { return ++calls["DownLoadSFXY"], 0; }
    std::int32_t PayTaxSFXY(ISCJYTaxPayItems*, IProgressView*) override { return ++calls["PayTaxSFXY"], 0; }
    std::int32_t FeedBackSFXY(ISCJYTaxPayItems*, IProgressView*) override { return ++calls["FeedBackSFXY"], 0; }
    std::int32_t PayTaxYL(ISCJYTaxPayItem*, std::string& content, IProgressView*) override {
        ++calls["PayTaxYL"];
        content = payContent;
        return 0;
    }
    std::int32_t PrintJSPZ(ISCJYTaxPayItems*, IProgressView*) override { return ++calls["PrintJSPZ"], 0; }
    std::int32_t CancelJSPZ(ISCJYTaxPayItems*, IProgressView*) override { return ++calls["CancelJSPZ"], 0; }
    std::int32_t QueryItemPayResult(ISCJYTaxPayItem*, IProgressView*) override { return ++calls["QueryItemPayResult"], 0; }
    std::int32_t QueryPayResult(ISCJYTaxPayItems*, IProgressView*) override { return ++calls["QueryPayResult"], 0; }
    std::int32_t SaveYLResult(ISCJYTaxPayItem*, IProgressView*) override { return ++calls["SaveYLResult"], 0; }
    // States 0, 1 and 5 have texts of their own; others, such as 2 and 6, fall to 缴款状态不明.
    void GetItemText(std::int32_t state, std::string& out) override {
        out = state == 0 ? "待缴款" : state == 1 ? "缴款成功" : state == 5 ? "缴款待反馈" : "缴款状态不明";
    }
    void CreateItems(ComPtr<ISCJYTaxPayItems>& out) override { out = makeCom<TItems>(); }
    // No item is refused here. The rules for refusing one are tested over the host's service.
    std::int32_t CanPayTax(ISCJYTaxPayItem*) override { return 0; }
    std::int32_t LoadPaymentRecords(ComPtr<ISCJYPayRecords>&, ISCJYQueryCondition*, IProgressView*) override { return 0; }
    std::int32_t ExportPaymentRecords(IExportInfo*, IProgressView*) override { return 0; }
    std::int32_t RequestWSZM(ISCJYPayRecords*, IProgressView*) override { return 0; }
    std::int32_t SaveWSZM(IExportInfo*, IProgressView*) override { return 0; }
    void CreateRecordItems(ComPtr<ISCJYPayRecords>& out) override { out = nullptr; }
    std::int32_t CreateQRCode(ISCJYTaxPayItems* list, IProgressView*) override {
        ++calls["CreateQRCode"];
        for (std::int32_t i = 0; i < list->GetCount(); ++i) {
            ComPtr<ISCJYTaxPayItem> it;
            list->GetItem(i, it);
            auto* item = dynamic_cast<TItem*>(it.get());
            // The number counts within the list passed in, so the first item of each call gets
            // QR0.
            item->qrNumber = "QR" + std::to_string(i);
            // The picture travels as Base64 text. The name and the period's end make the codes of
            // different payees differ: 钱七 gives SCJY-PAY-钱七-2025-12-31, which the preview test
            // reads back.
            item->qrPicture = QRPng("SCJY-PAY-" + item->xm + "-" + item->qsz).toBase64().toStdString();
            item->sxsj = "2026-01-20 18:00:00";
        }
        return 0;
    }
};

// Takes the place of the browser: addresses opened through QDesktopServices are noted and no page
// is shown. The handler is called by the slot's name, so the class needs Q_OBJECT, and the moc
// output is included at the end of the file because the class is declared here.
class WebRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<std::string> opened;
public slots:
    // The fully encoded form keeps escapes such as %2F as they were sent, so a test can check
    // them.
    void open(const QUrl& url) { opened.push_back(url.toString(QUrl::FullyEncoded).toStdString()); }
};

// A test starts with a fresh fake manager, no opened addresses, the agreements marked as not
// downloaded and the UnionPay reminder due. item() must be called before the view is opened or
// loaded again, because a view learns of items through its load.
class BizPayViewsTest : public BizViewsTestBase {
protected:
    void SetUp() override {
        BizViewsTestBase::SetUp();
        static WebRecorder* recorder = nullptr;
        if (!recorder) {
            recorder = new WebRecorder();  // lives for the process, as the handler does
            QDesktopServices::setUrlHandler(QStringLiteral("http"), recorder, "open");
        }
        web_ = recorder;
        // The recorder is shared by the tests of the process, so its list is emptied here;
        // otherwise a count of opened pages would include those of earlier tests.
        web_->opened.clear();
        manager_ = makeCom<TFakeManager>();
        // The factory is given the interface, while manager_ keeps the fake's own type so that
        // tests can reach its items and counters.
        GetServiceFactory()->RegisterService(ISCJYTaxPayManager::IID, static_cast<ISCJYTaxPayManager*>(manager_.get()));
        for (const char* key : {"DownloadXY12"}) GetGlobalUserConfig()->WriteString(kScjySection, key, "0");
        std::string kjyf;
        GetGlobalSystemBusinessInfo()->GetKJYF(kjyf);
        // The reminder is kept under the month that the system information gives, so the key is
        // asked for and not written out. "0" makes the reminder appear even if an earlier test
        // ticked it away.
        GetGlobalUserConfig()->WriteString(kYLHintSection, kjyf, "0");
    }

    // Gives null when the payee cannot be added, so the tests check the result before using it.
    // The returned object is the one in the manager's list, and a change to it shows at the next
    // load.
    ComPtr<TItem> item(const std::string& name, std::int32_t bblb = 1, std::int32_t jkzt = 0) {
        const std::string nsrid = NewNsrid();
        if (!AddPayee(nsrid, name, NewIdNumber())) return {};
        auto it = makeCom<TItem>();
        it->xm = name;
        it->nsrid = nsrid;
        it->bblb = bblb;
        it->jkzt = jkzt;
        manager_->items.push_back(it);
        return it;
    }
    static std::vector<std::int32_t> states(ISCJYQueryCondition* c) {
        std::vector<std::int32_t> s;
        // The pointer is tested before it is used, so a missing condition gives an empty list and
        // the comparison fails in the ordinary way.
        for (std::int32_t i = 0; c && i < c->GetStateCount(); ++i) s.push_back(c->GetState(i));
        return s;
    }

    ComPtr<TFakeManager> manager_;
    WebRecorder* web_ = nullptr;
};

TEST_F(BizPayViewsTest, TheCentreOpensItsFiveViewsByExactCodeAndAnswersMinusOneOtherwise) {
    QWT_REQUIRE_VIEWSENV();
    const std::pair<const char*, const char*> codes[] = {{"15-01-00-00", "TfrmSFXYJSView"},
                                                         {"15-02-00-00", "TfrmYHDCXJSView"},
                                                         {"15-03-00-00", "TfrmJKJLCXView"},
                                                         {"15-04-00-00", "TfrmYLJSView"},
                                                         {"15-05-00-00", "TfrmSMJSView"}};
    for (const auto& [code, cls] : codes) {
        // The same code is opened twice while the first view is still alive, and each call must
        // make a widget of its own. QPointer becomes null by itself if a widget is deleted
        // elsewhere.
        QPointer<QWidget> first = embeddedWidget(ShowScjyPayTaxReceiptsView(0, code, ""));
        QPointer<QWidget> second = embeddedWidget(ShowScjyPayTaxReceiptsView(0, code, ""));
        ASSERT_TRUE(first && second) << code;
        EXPECT_NE(first.data(), second.data());
        EXPECT_EQ(first->objectName().toStdString(), cls);
        delete first.data();
        delete second.data();
    }
    // Near misses of a real code: a space added, a digit cut off, a number past the last view, a
    // different group and nothing at all. None may open a view.
    for (const char* code : {"15-01-00-00 ", "15-01-00-0", "15-06-00-00", "07-01-00-00", ""})
        EXPECT_EQ(ShowScjyPayTaxReceiptsView(0, code, ""), -1) << code;
    EXPECT_EQ(ShowScjyPayTaxReceiptsView(0, nullptr, ""), -1);
}

// The tips are read from the labels themselves, both their text and their colour, so a change of
// wording, of line breaks or of what is stressed shows up here.
TEST_F(BizPayViewsTest, TheVoucherAndUnionPayViewsShowTheirTipsWithTheWarningsInOrange) {
    QWT_REQUIRE_VIEWSENV();
    struct Case {
        const char* code;
        std::vector<std::string> lines;   // the labels of each line joined, the title first
        std::vector<std::string> orange;  // the labels drawn in orange
    } const cases[] = {
        {"15-02-00-00",
         {"温馨提示：", "1、打印银行端缴税凭证后，请及时前往银行缴款，逾期将需要作废重打并可能产生滞纳金；",
          "2、重新打印后，请以最新打印的凭证为准完成税款缴纳。"},
         {"温馨提示：", "逾期将需要作废重打并可能产生滞纳金；", "请以最新打印的凭证为准"}},
        {"15-04-00-00",
         {"温馨提示：",
          "1、银联缴税方式对浏览器及版本有一定的要求，具体可查询银联网站。请将支持银联缴款的浏览器设置为默认浏览器，"
          "以免造成跳转到银联缴款浏览器界面失败导致",
          "需等待30分钟才能再次获取到欠税信息并缴款。",
          "2、跳转到银联缴款浏览器界面后，请尽量保证缴款成功，否则也会造成需等待30分钟才能再次获取到欠税信息并缴款。"},
         {"温馨提示：", "请将支持银联缴款的浏览器设置为默认浏览器", "需等待30分钟才能再次获取到欠税信息并缴款。",
          "请尽量保证缴款成功"}},
    };
    for (const auto& c : cases) {
        QPointer<QWidget> view = embeddedWidget(ShowScjyPayTaxReceiptsView(0, c.code, ""));
        ASSERT_TRUE(view) << c.code;
        auto* tips = view->findChild<QWidget*>(QStringLiteral("pnlTips"));
        ASSERT_TRUE(tips) << c.code;
        // Labels by line: the panel's layout holds the title, then one layout per line.
        std::vector<std::string> lines, orange;
        auto* rows = tips->layout();
        for (int i = 0; i < rows->count(); ++i) {
            std::string line;
            // Adds a label's text to the current line and notes it when it is drawn in orange. An
            // item without a label, such as a spacer, is passed over, since qobject_cast gives
            // null for it.
            auto take = [&](QLayoutItem* item) {
                auto* l = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
                if (!l) return;
                line += l->text().toStdString();
                if (l->palette().color(QPalette::WindowText) == QColor(255, 107, 8)) orange.push_back(l->text().toStdString());
            };
            if (auto* sub = rows->itemAt(i)->layout())
                for (int j = 0; j < sub->count(); ++j) take(sub->itemAt(j));
            else
                take(rows->itemAt(i));
            // A row without labels still adds an empty line, so an unexpected row in the layout
            // makes the comparison fail.
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.code;
        EXPECT_EQ(orange, c.orange) << c.code;
        delete view.data();
    }
}

TEST_F(BizPayViewsTest, WithoutTheHostsPaymentServiceAViewIsNotMadeAndTheUserIsTold) {
    QWT_REQUIRE_VIEWSENV();
    // Takes the place of the fake that SetUp registered, so the centre finds no service when it
    // makes the view.
    GetServiceFactory()->RegisterService(ISCJYTaxPayManager::IID, nullptr);
    EXPECT_EQ(ShowScjyPayTaxReceiptsView(0, "15-04-00-00", ""), -1);
    ASSERT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(ui().messages()[0], "打开功能失败：创建生产经营网上缴款接口失败！");
}

TEST_F(BizPayViewsTest, ALoadAsksForTheOpenStatesOrTheChosenOneAndDropsWhatNeedsNoPayment) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(item("张三"));
    auto gone = item("李四");
    ASSERT_TRUE(gone);
    gone->arrears = makeCom<TArrears>();
    // Set before the view opens, as the fake's download keeps arrears that are already there. The
    // load must then drop this item and leave 张三 alone in the grid.
    gone->arrears->status = -1;
    auto* view = open<TfrmSFXYJSView>("15-01-00-00");
    ASSERT_TRUE(view);
    auto* c = dynamic_cast<TCondition*>(view->LastCondition());
    // With no state chosen, the view asks for 0, 2, 5 and 6. State 1 is missing because a paid
    // item needs no payment.
    EXPECT_EQ(states(c), (std::vector<std::int32_t>{0, 2, 5, 6}));
    EXPECT_EQ(c->channels, (std::vector<std::int32_t>{0, 1}));
    ASSERT_EQ(view->Grid()->MainTree()->RootNodeCount(), 1);  // the item with nothing to pay left
    auto* tree = view->Grid()->MainTree();
    EXPECT_EQ(tree->NodeText(tree->Model()->TopNode(0), 1).toStdString(), "张三");
    EXPECT_EQ(tree->NodeText(tree->Model()->TopNode(0), 6).toStdString(), "预缴纳税申报");
    EXPECT_EQ(tree->NodeText(tree->Model()->TopNode(0), 10).toStdString(), "120");

    // The entry is found by its text, so the order of the box does not matter. The load that
    // follows must ask for this state alone.
    view->cbbJKZT->setCurrentIndex(view->cbbJKZT->findText(QStringLiteral("缴款待反馈")));
    view->LoadData();
    EXPECT_EQ(states(view->LastCondition()), (std::vector<std::int32_t>{5}));
    // A text that is no state gives -1 and not the open states, so an unknown choice is not
    // mistaken for no choice.
    EXPECT_EQ(StatesOfChoice(1, "x"), (std::vector<std::int32_t>{-1}));
}

TEST_F(BizPayViewsTest, TheAgreementsAreDownloadedOncePerAgentEvenWhenTheViewLoadsAgain) {
    QWT_REQUIRE_VIEWSENV();
    // Opened before there are items: such a load must neither download nor use up the mark, or the
    // agreements would be missing when the first item arrives.
    auto* empty = open<TfrmSFXYJSView>("15-01-00-00");
    ASSERT_TRUE(empty);
    EXPECT_EQ(manager_->calls["DownLoadSFXY"], 0);  // no items: not yet
    delete empty;
    ASSERT_TRUE(item("王五"));
    auto* view = open<TfrmSFXYJSView>("15-01-00-00");
    ASSERT_TRUE(view);
    EXPECT_EQ(manager_->calls["DownLoadSFXY"], 1);
    std::string mark;
    // The mark is written by the view after its download. It lies in the user's configuration, so
    // it holds for later views as well as for this one.
    GetGlobalUserConfig()->ReadString(kScjySection, DownloadXYKey(12), "", mark);
    EXPECT_EQ(mark, "1");
    view->LoadData();
    EXPECT_EQ(manager_->calls["DownLoadSFXY"], 1);
}

TEST_F(BizPayViewsTest, AnItemsAgreementAccountIsChosenInItsCellUnlessItIsPaid) {
    QWT_REQUIRE_VIEWSENV();
    auto it = item("孙八");
    ASSERT_TRUE(it);
    it->accounts->v = {makeCom<TAccount>("XY1", "工商银行", "6222001"), makeCom<TAccount>("XY2", "建设银行", "6227002")};
    // The item's stored id decides which account is shown: XY2 is the second in the list, so the
    // cell reads 建设银行-6227002.
    it->uuid = "XY2";
    auto* view = open<TfrmSFXYJSView>("15-01-00-00");
    ASSERT_TRUE(view);
    auto* tree = view->Grid()->MainTree();
    ASSERT_EQ(tree->RootNodeCount(), 1);
    EXPECT_EQ(tree->NodeText(tree->Model()->TopNode(0), 12).toStdString(), "建设银行-6227002");
    // AccountTexts gives the texts for the list and sets this to the position of the stored
    // account, which is 1 for XY2.
    int chosen = -1;
    EXPECT_EQ(TfrmSFXYJSView::AccountTexts(it.get(), chosen), (std::vector<std::string>{"工商银行-6222001", "建设银行-6227002"}));
    EXPECT_EQ(chosen, 1);
    // Choosing a position writes that account's id to the item, so position 0 gives XY1. With jkzt
    // at 1, the item is paid and the next choice must leave XY1 in place.
    TfrmSFXYJSView::ChooseAccount(it.get(), 0);
    EXPECT_EQ(it->uuid, "XY1");
    it->jkzt = 1;
    TfrmSFXYJSView::ChooseAccount(it.get(), 1);
    EXPECT_EQ(it->uuid, "XY1");
    it->uuid = "none";
    view->LoadData();
    // The stored id matches no account, so nothing is chosen. The cell then holds a text of 39
    // spaces and is not empty, which matters to code that compares it.
    EXPECT_EQ(tree->NodeText(tree->Model()->TopNode(0), 12).toStdString(), std::string(39, ' '));
}

TEST_F(BizPayViewsTest, TheUnionPayReminderKeepsItsMonthAndThePageOpensAsOneWebAddress) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(item("赵六"));
    auto* view = open<TfrmYLJSView>("15-04-00-00");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->Grid()->MainTree()->RootNodeCount(), 1);
    check(view->Grid(), 0);
    // "取消" with "本月不再提示": no payment now.
    bool reminded = false;
    // reminded is needed because the check for no payment would also pass if the dialog had never
    // appeared.
    WhenModal<Tfrm_YLJKHint>([&](Tfrm_YLJKHint& hint) {
        reminded = true;
        // The box is ticked although the dialog is then cancelled: that refuses this payment, but
        // the wish not to be reminded must still be kept for the month.
        hint.chk1->setChecked(true);
        QTest::mouseClick(hint.btnCenter, Qt::LeftButton);
    });
    view->btnTaxPayClick();
    EXPECT_TRUE(reminded);
    EXPECT_EQ(manager_->calls["PayTaxYL"], 0);

    // The next payment of the month goes straight on; "支付未完成" stores nothing.
    check(view->Grid(), 0);
    // No handler is set for the reminder this time, because it must not come up. The dialog
    // answered here is the one that asks how the payment went.
    WhenModal<widgets::TfrmDialog>([](widgets::TfrmDialog& d) { QTest::mouseClick(d.btnCenter, Qt::LeftButton); });
    view->btnTaxPayClick();
    EXPECT_EQ(manager_->calls["PayTaxYL"], 1);
    EXPECT_EQ(manager_->calls["SaveYLResult"], 0);
    ASSERT_EQ(web_->opened.size(), 1u);
    const std::string& url = web_->opened[0];
    // The port is left open in the check; the page must come from the local machine.
    EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
    // The slash becomes %2F and the plus sign %2B. Left as it is, a plus sign in a query is
    // commonly read as a space, and the content would arrive changed.
    EXPECT_NE(url.find("/doza/api/scjy/yljkPage?content=PAY-CONTENT%2F1%2B2"), std::string::npos) << url;
}

TEST_F(BizPayViewsTest, OneCreatedCodeIsPreviewedAsAPictureAQRReaderReadsAndPaymentAsksItsResult) {
    QWT_REQUIRE_VIEWSENV();
    auto it = item("钱七");
    ASSERT_TRUE(it);
    auto* view = open<TfrmSMJSView>("15-05-00-00");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->Grid()->MainTree()->RootNodeCount(), 1);
    std::string temp;
    GetGlobalSubAppInfo()->GetTempPath(temp);
    auto pngsIn = [](const std::string& folder) {
        int n = 0;
        // With an error code, a folder that cannot be read gives an empty walk and a count of 0
        // instead of an exception.
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder, ec))
            if (e.path().extension() == ".png") ++n;
        return n;
    };
    // The temporary folder may already hold pictures of other origin, so the counts before and
    // after are compared instead of expecting none.
    const int pngsBefore = temp.empty() ? 0 : pngsIn(temp);
    check(view->Grid(), 0);
    std::string decoded;
    WhenModal<TfrmQRCodePreView>([&](TfrmQRCodePreView& preview) {
        decoded = shell::login::test::L2DecodeQR(preview.Picture());
        // Checked inside the handler, because the preview is closed by the button press that
        // follows.
        EXPECT_EQ(preview.Picture().size(), QSize(256, 320));
        QTest::mouseClick(preview.btnZFWC, Qt::LeftButton);
    });
    view->btnSCEWMClick();
    EXPECT_EQ(decoded, "SCJY-PAY-钱七-2025-12-31");
    // One code leads to a query for that single item. The fake leaves the item's state as it was,
    // so the row is still there and its column 12 can be read below.
    EXPECT_EQ(manager_->calls["QueryItemPayResult"], 1);
    if (!temp.empty()) EXPECT_EQ(pngsIn(temp), pngsBefore);  // the code's temporary file is gone
    auto* tree = view->Grid()->MainTree();
    EXPECT_EQ(tree->NodeText(tree->Model()->TopNode(0), 12).toStdString(), "2026-01-20 18:00:00");
}

TEST_F(BizPayViewsTest, SeveralCodesAreSavedAsPNGFilesIntoADayFolderPerReportType) {
    QWT_REQUIRE_VIEWSENV();
    // Two items of report type 1 and one of type 2 must lead to two folders, holding two files and
    // one.
    ASSERT_TRUE(item("甲", 1) && item("乙", 1) && item("丙", 2));
    auto* view = open<TfrmSMJSView>("15-05-00-00");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->Grid()->MainTree()->RootNodeCount(), 3);
    // Selecting a row adds it to those already checked, so the click works on all three. With
    // several codes the pictures are saved to a folder, where a single one is previewed.
    for (int r = 0; r < 3; ++r) check(view->Grid(), r);
    const qwt::test::TempFolder tmp("qrout_");
    const auto& chosen = tmp.path();
    ui().answer(true);
    ui().answerFile(chosen.string());
    view->btnSCEWMClick();
    const std::string day = formatDateTime("yyyymmdd", today());
    // The folder names are built by the same function the view uses, so this test checks how the
    // files are divided and not how the folders are worded.
    const fs::path prepay = chosen / QRFolderName(1, day);
    const fs::path annual = chosen / QRFolderName(2, day);
    int prepayFiles = 0, annualFiles = 0;
    for (const auto& e : fs::directory_iterator(prepay)) {
        ++prepayFiles;
        std::ifstream in(e.path(), std::ios::binary);
        // A PNG file starts with 8 bytes of signature, whose second to fourth are the letters PNG;
        // the comparison therefore skips the first.
        char sig[8] = {};
        in.read(sig, 8);
        EXPECT_EQ(std::string(sig + 1, 3), "PNG") << e.path();
        // The name starts with the period's end. The picture itself is then decoded, so a file
        // that is a PNG but holds no readable code fails too.
        EXPECT_EQ(e.path().filename().string().find("2025-12-31_"), 0u);
        EXPECT_NE(shell::login::test::L2DecodeQRFile(e.path().string()).find("SCJY-PAY-"), std::string::npos);
    }
    for (const auto& e : fs::directory_iterator(annual)) {
        ++annualFiles;
        EXPECT_NE(e.path().filename().string().find("_丙_"), std::string::npos);
        // The ending is 20 bytes long: 1 for the underscore, 15 for five Chinese characters in
        // UTF-8 and 4 for .png.
        EXPECT_EQ(e.path().filename().string().substr(e.path().filename().string().size() - 20), "_二维码缴税.png");
    }
    // The counts also make sure that the loops above had files to check.
    EXPECT_EQ(prepayFiles, 2);
    EXPECT_EQ(annualFiles, 1);
    EXPECT_EQ(ui().messages().back(), "二维码图片文件导出成功！");
}

// An export that cannot save every picture says so and is no success.
TEST_F(BizPayViewsTest, AnExportThatCannotSaveAPictureTellsWhyAndIsNoSuccess) {
    QWT_REQUIRE_VIEWSENV();
    ASSERT_TRUE(item("甲", 1) && item("丙", 2));
    auto* view = open<TfrmSMJSView>("15-05-00-00");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->Grid()->MainTree()->RootNodeCount(), 2);
    // One item of each report type is checked, so one of the two folders can still be made while
    // the other cannot.
    for (int r = 0; r < 2; ++r) check(view->Grid(), r);
    const qwt::test::TempFolder tmp("qrfail_");
    const auto& chosen = tmp.path();
    // A file where the annual items' folder goes.
    const fs::path annual = chosen / QRFolderName(2, formatDateTime("yyyymmdd", today()));
    // A plain file with the folder's name keeps the folder from being created. The stream is a
    // temporary, so the file is written and closed before the click.
    std::ofstream(annual) << "x";
    ui().answer(true);
    ui().answerFile(chosen.string());
    view->btnSCEWMClick();
    ASSERT_FALSE(ui().messages().empty());
    EXPECT_EQ(ui().messages().back().rfind("导出二维码失败：二维码图片文件夹无法创建：", 0), 0u) << ui().messages().back();
    // Every message is looked at, not just the last, since a success told before the failure would
    // mislead the user as well.
    for (const auto& m : ui().messages()) EXPECT_NE(m, "二维码图片文件导出成功！");
}

}  // namespace
}  // namespace qwt::pay::biz::test

#include "bizpay_views_tests.moc"
