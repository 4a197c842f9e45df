// The kit gallery: every control of the kit on one form, in its states, for a person to look at.
// "kitgallery --grab FILE" saves the form as a PNG picture and ends.
#include <QApplication>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "viewfw/controls/borderpanel.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/labelhint.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/qwtradio.h"
#include "viewfw/controls/richlabel.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/tools/kitgallery/gallery_grid.h"
#include "viewfw/tools/kitgallery/gallery_more.h"

using namespace qwt::kit;

namespace {

// The box takes ownership of the layout and has no parent itself until the caller adds it to one.
// main passes an empty layout and reaches it again through the box's layout().
QGroupBox* Section(const QString& title, QLayout* content) {
    auto* box = new QGroupBox(title);
    box->setLayout(content);
    return box;
}

// The buttons are made without a parent; setLayout at the end hands them to the returned widget,
// which in turn belongs to whatever layout the caller adds it to. The other builders that use a
// layout work the same way.
QWidget* Buttons() {
    auto* row = new QHBoxLayout;
    const std::pair<TModalButtonKind, const char16_t*> kinds[] = {
        {TModalButtonKind::mbkOK, u"确定"}, {TModalButtonKind::mbkCancel, u"取消"},
        {TModalButtonKind::mbkClose, u"关闭"}, {TModalButtonKind::mbkNext, u"下一步"}};
    for (const auto& [kind, caption] : kinds) {
        auto* b = new TQWTSpeedButton;
        b->SetButtonKind(kind);
        b->SetCaption(QString::fromUtf16(caption));
        b->setFixedSize(88, 32);
        row->addWidget(b);
    }
    auto* off = new TQWTSpeedButton;
    off->SetCaption(QStringLiteral("导出"));
    off->setFixedSize(88, 32);
    off->setEnabled(false);
    row->addWidget(off);
    // The three buttons share group index 1. SetDown gets true for i = 0 alone, so 组1 starts
    // pressed and 组2 and 组3 do not.
    for (int i = 0; i < 3; ++i) {
        auto* g = new TQWTSpeedButton;
        g->SetGroupIndex(1);
        g->SetButtonKind(TModalButtonKind::mbkCancel);
        g->SetCaption(QStringLiteral("组%1").arg(i + 1));
        g->setFixedSize(60, 32);
        g->SetDown(i == 0);
        row->addWidget(g);
    }
    // The stretch takes the spare width, so the fixed-size buttons stay together at the left
    // instead of spreading out.
    row->addStretch();
    auto* w = new QWidget;
    w->setLayout(row);
    return w;
}

QWidget* Menus() {
    auto* row = new QHBoxLayout;
    auto* pop = new TPopControl;
    pop->SetText(QStringLiteral("导入"));
    pop->SetItemHeight(28);
    pop->AddItem({QStringLiteral("从文件导入"), QStringLiteral("pmImportFile"), true, true});
    pop->AddItem({QStringLiteral("下载模板"), QStringLiteral("pmDownload"), true, true});
    // This item differs from the two before it in its last flag, which is false for the entry
    // captioned as unavailable.
    pop->AddItem({QStringLiteral("暂不可用"), QStringLiteral("pmNone"), true, false});
    auto* outlined = new TPopControl;
    outlined->SetButtonKind(TButtonKind::bkUnUsually);
    outlined->SetDefaultText(QStringLiteral("更多操作"));
    outlined->AddItem({QStringLiteral("重新计算"), QStringLiteral("pmRecalc"), true, true});
    auto* off = new TPopControl;
    off->SetText(QStringLiteral("导出"));
    off->setEnabled(false);
    for (auto* p : {pop, outlined, off}) {
        p->setFixedSize(120, 32);
        row->addWidget(p);
    }
    const char16_t* steps[] = {u"1 收入及减除填写", u"2 税款计算", u"3 附表填写", u"4 申报表报送"};
    // The bound 4 is the number of captions in `steps`, so the two must change together. The first
    // step starts pressed.
    for (int i = 0; i < 4; ++i) {
        auto* g = new TGuideButton;
        g->SetGuideStyleIndex(1);
        g->SetText(QString::fromUtf16(steps[i]));
        g->SetDown(i == 0);
        g->setFixedSize(140, 36);
        row->addWidget(g);
    }
    row->addStretch();
    auto* w = new QWidget;
    w->setLayout(row);
    return w;
}

// The grid has captions in row 0 and edits in row 1, with `col` counting the columns for all of
// them: the loop fills 0 to 4, the edit with the error takes 5, the read-only one 6 and the
// underlined one 7. The last two have no caption, so their cells in row 0 stay empty.
QWidget* Edits() {
    auto* grid = new QGridLayout;
    // One sample edit: its caption, its input style and the decimals and number it is given.
    struct E {
        const char16_t* label;
        TInputStyle style;
        int decimals;
        double value;
    };
    const E edits[] = {{u"文本", TInputStyle::ISText, 0, 0},     {u"数字", TInputStyle::ISNumber, 2, 12.3},
                       {u"比例", TInputStyle::ISPercent, 1, 12.5}, {u"金额", TInputStyle::IsCurrency, 2, 3},
                       {u"正负数", TInputStyle::IsFloat, 2, -1.5}};
    int col = 0;
    for (const E& e : edits) {
        auto* edit = new TQWTEdit;
        // Style and decimals come before the value, so the number arrives at an edit that already
        // has both settings.
        edit->SetInputStyle(e.style);
        edit->SetDecimalLength(e.decimals);
        edit->SetValue(e.value);
        // SetValue has also run for the text style, with 0; setting the text afterwards replaces
        // whatever that left in the edit.
        if (e.style == TInputStyle::ISText) edit->setText(QStringLiteral("张三"));
        edit->setFixedSize(120, 32);
        grid->addWidget(new TQWTLabel(QString::fromUtf16(e.label)), 0, col);
        // Just this second call advances `col`, which keeps the caption and its edit in the same
        // column.
        grid->addWidget(edit, 1, col++);
    }
    auto* wrong = new TQWTEdit;
    wrong->SetCustomedHintText(QStringLiteral("证件号码不正确，请核对后重新输入"));
    wrong->setText(QStringLiteral("11010"));
    wrong->setFixedSize(120, 32);
    grid->addWidget(new TQWTLabel(QStringLiteral("有错误")), 0, col);
    grid->addWidget(wrong, 1, col++);
    auto* ro = new TQWTEdit;
    ro->setText(QStringLiteral("只读"));
    ro->setReadOnly(true);
    ro->setFixedSize(120, 32);
    grid->addWidget(ro, 1, col++);
    auto* line = new TQWTEdit;
    line->SetSideLines(SL_BUTTOM);
    line->SetInputHintText(QStringLiteral("请输入"));
    line->setText(QStringLiteral("请输入"));
    line->setFixedSize(120, 32);
    grid->addWidget(line, 1, col++);
    auto* w = new QWidget;
    w->setLayout(grid);
    return w;
}

QWidget* Choices() {
    auto* row = new QHBoxLayout;
    auto* combo = new TQWTComboBox;
    combo->addItems({QStringLiteral("居民身份证"), QStringLiteral("中国护照"), QStringLiteral("港澳居民来往内地通行证")});
    combo->SetAutoCalDropArrayWidth(true);
    combo->setFixedSize(140, 32);
    auto* wrong = new TQWTComboBox;
    wrong->addItems({QStringLiteral("请选择"), QStringLiteral("正常工资薪金")});
    wrong->SetCustomedHintText(QStringLiteral("请选择所得项目"));
    wrong->setFixedSize(140, 32);
    auto* ex = new TQWTComboBoxEx;
    ex->addItems({QStringLiteral("201901"), QStringLiteral("201902")});
    ex->SetSideWidth(2);
    ex->SetSideBlendStep(80);
    ex->setFixedSize(130, 24);
    row->addWidget(combo);
    row->addWidget(wrong);
    row->addWidget(ex);
    auto* radios = new QWidget;
    // The layout is made on `radios`, so addWidget makes each button its child at once. The
    // findChildren loop below depends on that, and it also reaches the second button, which has no
    // variable of its own.
    auto* rl = new QHBoxLayout(radios);
    auto* yes = new TQWTRadioButton(QStringLiteral("是"));
    yes->setChecked(true);
    rl->addWidget(yes);
    rl->addWidget(new TQWTRadioButton(QStringLiteral("否")));
    auto* drawn = new TQWTRadioButton(QStringLiteral("无图"));
    drawn->SetGlyph(QPixmap());
    drawn->SetCheckedGlyph(QPixmap());
    rl->addWidget(drawn);
    auto* off = new TQWTRadioButton(QStringLiteral("不可选"));
    off->setEnabled(false);
    rl->addWidget(off);
    for (auto* r : radios->findChildren<TQWTRadioButton*>()) {
        r->setFixedSize(80, 21);
        r->SetTransparent(true);
    }
    row->addWidget(radios);
    row->addStretch();
    auto* w = new QWidget;
    w->setLayout(row);
    return w;
}

// Everything here is placed by hand, without a layout. The tabs are 150 wide and 31 high at x = 0,
// 150 and 300; the panel starts at y = 31, directly beneath them, and ends at 161, within the
// fixed height of 170. A change to the tab height has to be carried over to the panel's top.
QWidget* TabsAndPanel() {
    auto* w = new QWidget;
    w->setFixedHeight(170);
    const char16_t* items[] = {u"正常工资薪金所得", u"稿酬所得", u"特许权使用费所得"};
    int x = 0;
    // Remembered so that the first tab can be activated after the panel and the connections exist.
    TQWTTabControl* first = nullptr;
    for (const char16_t* item : items) {
        auto* tab = new TQWTTabControl(w);
        tab->SetCaption(QString::fromUtf16(item));
        tab->SetGroup(1);
        tab->setGeometry(x, 0, 150, 31);
        x += 150;
        if (!first) first = tab;
    }
    auto* panel = new TQWTPanelBorderEx(w);
    panel->setGeometry(0, 31, 700, 130);
    panel->SetSharpCornersSides(TSharpCornersSides::scsLeft);
    // 75 is the middle of the first tab (0 + 150 / 2), the one activated below; the click handler
    // computes the same figure for the tab clicked.
    panel->SetSharpCornersOffset(75);
    for (auto* tab : w->findChildren<TQWTTabControl*>(Qt::FindDirectChildrenOnly)) {
        // A click on the second tab sets the offset to 150 + 75 = 225, on the third to 300 + 75 =
        // 375. The panel is the connection's context object, so the handler cannot run once the
        // panel is gone.
        QObject::connect(tab, &TQWTTabControl::clicked, panel, [tab, panel] {
            tab->SetActive(true);
            panel->SetSharpCornersOffset(tab->x() + tab->width() / 2);
        });
    }
    first->SetActive(true);
    auto* inside = new TQWTLabel(QStringLiteral("本月应纳税额合计"), panel);
    inside->move(20, 40);
    return w;
}

QWidget* Labels(TQXDKDJHintMgr* hints) {
    auto* row = new QHBoxLayout;
    auto* marked = new TQWTLabel(QStringLiteral("纳税人姓名"));
    marked->SetMarked(true);
    auto* link = new TQWTLabel(QStringLiteral("查看说明"));
    link->SetIsLink(true);
    // The link font starts as a copy of the label's own font, so it differs from it in the
    // underline alone.
    QFont lf = link->font();
    lf.setUnderline(true);
    link->SetLinkFont(lf);
    auto* tags = new TQWTLabel(QStringLiteral("<B>合计</B> <FC=#FF0000>12,000.00</FC> 元"));
    tags->SetIsHtml(true);
    // The counterpart of the label before it: its text holds tags too, but SetIsHtml is not called
    // for it.
    auto* plain = new TQWTLabel(QStringLiteral("<B>用户输入的文字</B>"));
    auto* helped = new TQWTLabel(QStringLiteral("基本养老保险费："));
    helped->setObjectName(QStringLiteral("Label3"));
    for (auto* l : {marked, link, tags, plain, helped}) {
        l->setMinimumWidth(150);
        row->addWidget(l);
    }
    row->addStretch();
    auto* w = new QWidget;
    w->setLayout(row);
    // The labels become children of `w` in setLayout. Attached any earlier, the hint manager would
    // be given a form with no labels in it.
    hints->AttachToForm(QStringLiteral("GALLERY"), w);
    return w;
}

}  // namespace

// Builds the page section by section, puts it into a scroll area on the form and runs the event
// loop. The application object comes first because no widget may exist without it, and the form,
// declared later, is destroyed before it, together with the hint manager and the controls it owns.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget form;
    form.setWindowTitle(QStringLiteral("控件一览"));
    QPalette pal = form.palette();
    pal.setColor(QPalette::Window, Qt::white);
    form.setPalette(pal);
    SetDefaultFont(&form);
    // The manager asks this function for the text of a hint: the key YLBX gets a sentence, any
    // other key an empty string. The second argument is not used.
    auto* hints = new TQXDKDJHintMgr(
        [](const QString& key, const QString&) {
            return key == QLatin1String("YLBX") ? QStringLiteral("个人缴付的基本养老保险费，按规定的比例和基数计算。") : QString();
        },
        {}, &form);
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    // Each section is added with an empty layout and then filled through its position in `col`.
    // The numbers 0 to 5 are therefore tied to the order of these calls: a section inserted
    // between them shifts all that follow, and the content would land in the wrong box.
    col->addWidget(Section(QStringLiteral("按钮"), new QVBoxLayout));
    col->itemAt(0)->widget()->layout()->addWidget(Buttons());
    col->addWidget(Section(QStringLiteral("菜单按钮与步骤按钮"), new QVBoxLayout));
    col->itemAt(1)->widget()->layout()->addWidget(Menus());
    col->addWidget(Section(QStringLiteral("输入框"), new QVBoxLayout));
    col->itemAt(2)->widget()->layout()->addWidget(Edits());
    col->addWidget(Section(QStringLiteral("下拉框与单选按钮"), new QVBoxLayout));
    col->itemAt(3)->widget()->layout()->addWidget(Choices());
    col->addWidget(Section(QStringLiteral("页签与带尖角的面板"), new QVBoxLayout));
    col->itemAt(4)->widget()->layout()->addWidget(TabsAndPanel());
    col->addWidget(Section(QStringLiteral("标签与帮助提示"), new QVBoxLayout));
    col->itemAt(5)->widget()->layout()->addWidget(Labels(hints));
    auto* more = new QWidget;
    // The layout installs itself on `more`, so its pointer is not kept. AddMoreControls tests for
    // it: without a layout the form would sit loose in the corner and `more` would get no size
    // from it.
    new QVBoxLayout(more);
    AddMoreControls(more);
    col->addWidget(more);
    col->addWidget(Section(QStringLiteral("表格（100,000 行）"), new QVBoxLayout));
    // The last item is the section just added, whatever stands before it (here item 7, after six
    // sections and `more`). This has to run before addStretch, whose item holds no widget.
    col->itemAt(col->count() - 1)->widget()->layout()->addWidget(GalleryGrid());
    col->addStretch();
    auto* scroll = new QScrollArea(&form);
    scroll->setWidget(page);
    // The page follows the viewport's width, yet is not squeezed below its minimum size; what does
    // not fit is scrolled.
    scroll->setWidgetResizable(true);
    auto* outer = new QVBoxLayout(&form);
    outer->addWidget(scroll);
    form.resize(1200, 860);
    form.show();

    const QStringList args = app.arguments();
    const qsizetype grab = args.indexOf(QStringLiteral("--grab"));
    // The file name must follow the switch: for "kitgallery --grab a.png" grab is 1 and 2 < 3
    // holds. With "--grab" as the last argument the condition fails and the gallery opens as
    // usual.
    if (grab >= 0 && grab + 1 < args.size()) {
        // The timer can fire only inside exec(), so the form gets 200 ms to be laid out and
        // painted before the picture is taken. The file name is copied into the handler.
        QTimer::singleShot(200, &form, [&form, file = args.at(grab + 1)] {
            form.grab().save(file, "PNG");
            QApplication::quit();
        });
    }
    return app.exec();
}
