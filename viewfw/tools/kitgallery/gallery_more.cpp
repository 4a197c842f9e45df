/*
 * Fills one form layout with labelled rows, each holding a single control or a small host widget
 * with several, and then puts the finished form on the given page. The sample data is written in
 * place: the search box gets its entries and keys from a table, and the picker asks callbacks for
 * each of its levels. The rows are built first and the page's own layout is looked at last, so the
 * caller has to install one beforehand if the form is to follow the page's size.
 */
#include "viewfw/tools/kitgallery/gallery_more.h"
#include "viewfw/tools/kitgallery/gallery_panels.h"

#include <QFormLayout>
#include <QLabel>
#include <QWidget>

#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtcheckbox.h"
#include "viewfw/controls/unicodeedit.h"
#include "viewfw/controls/vertlistcontrol.h"
#include "viewfw/controls/vornsclbar.h"

using namespace qwt::kit;

void AddMoreControls(QWidget* page) {
    auto* form = new QFormLayout;
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(10);

    auto* checks = new QWidget(page);
    auto* checked = new TQWTCheckBox(QStringLiteral("已勾选"), checks);
    checked->setChecked(true);
    checked->move(0, 0);
    auto* plain = new TQWTCheckBox(QStringLiteral("未勾选"), checks);
    plain->move(90, 0);
    auto* drawn = new TQWTCheckBox(QStringLiteral("绘制的框"), checks);
    drawn->SetGlyph(QPixmap());
    drawn->SetCheckedGlyph(QPixmap());
    drawn->setChecked(true);
    drawn->move(180, 0);
    auto* off = new TQWTCheckBox(QStringLiteral("不可用"), checks);
    off->setEnabled(false);
    off->move(290, 0);
    // No layout manages these boxes, so each takes its own size hint, asked for once its caption
    // and glyphs are set.
    for (TQWTCheckBox* b : {checked, plain, drawn, off}) b->resize(b->sizeHint());
    // Children placed by hand give their parent no size hint; without this minimum the form row
    // could shrink and cut them off.
    checks->setMinimumSize(380, 24);
    form->addRow(QStringLiteral("复选框"), checks);

    auto* search = new TIntelligentSearch(page);
    search->setMinimumSize(220, 32);
    search->SetDefaultText(QStringLiteral("输入姓名或拼音首字母"));
    // The views key their entries with the staff register's pinyin initials; the gallery has no
    // register, so it hands the keys over itself.
    const char* const names[][2] = {{"张三", "zs"}, {"李四", "ls"}, {"王五", "ww"}, {"赵六", "zl"}, {"钱七", "qq"},
                                    {"孙八", "sb"}, {"周九", "zj"}, {"吴十", "ws"}, {"郑十一", "zsy"}};
    // The bound 9 is the number of rows in `names` and must change with it. The index goes along
    // as the last argument: 张三 is added with the key "zs" and 0, 郑十一 with "zsy" and 8.
    for (int i = 0; i < 9; ++i) search->AddItemWithKey(QString::fromUtf8(names[i][0]), QString::fromLatin1(names[i][1]), i);
    form->addRow(QStringLiteral("智能搜索"), search);

    auto* day = new TqxMosselDateEdit(page);
    day->setMinimumSize(150, 30);
    form->addRow(QStringLiteral("日期"), day);
    auto* month = new TqxMosselDateEdit(page);
    month->setMinimumSize(150, 30);
    month->SetCalendarMode(cmMonths);
    month->SetDateFmt(QStringLiteral("yyyy-mm"));
    form->addRow(QStringLiteral("所属月份"), month);
    auto* wrong = new TqxMosselDateEdit(page);
    wrong->setMinimumSize(150, 30);
    wrong->SetText(QString());
    wrong->EditControl()->SetHintText(QStringLiteral("请填写日期"));
    form->addRow(QStringLiteral("出错的日期"), wrong);

    auto* picker = new TVertListControl(page);
    picker->setMinimumSize(220, 32);
    picker->SetDefaultText(QStringLiteral("请选择地区"));
    picker->SetOnBlankClick([](QObject*, QString& list) { list = QStringLiteral("广东省\n北京市\n四川省"); });
    // A callback answers by filling `list` with names parted by line feeds. 北京市 matches neither
    // branch, so `list` stays as it was passed in; on the next level the same holds for every city
    // but 深圳市.
    picker->SetOnListClick1([](QObject*, const QString& n1, QString& list) {
        if (n1 == QStringLiteral("广东省")) list = QStringLiteral("深圳市\n广州市\n珠海市");
        else if (n1 == QStringLiteral("四川省")) list = QStringLiteral("成都市\n绵阳市");
    });
    picker->SetOnListClick2([](QObject*, const QString&, const QString& n2, QString& list) {
        if (n2 == QStringLiteral("深圳市")) list = QStringLiteral("南山区\n福田区\n罗湖区\n宝安区\n龙岗区\n龙华区\n光明区");
    });
    form->addRow(QStringLiteral("级联选择"), picker);

    auto* unicode = new TQWTUnicodeEdit(page);
    // The first character is U+20000, beyond the basic plane, and takes two UTF-16 units: the text
    // has 7 characters but a QString length of 8.
    unicode->setText(QStringLiteral("𠀀 扩展区汉字"));
    unicode->setMinimumWidth(220);
    form->addRow(QStringLiteral("Unicode 编辑框"), unicode);

    auto* bars = new QWidget(page);
    bars->setMinimumSize(260, 130);
    auto* vbar = new TVornScrollBarView(bars);
    vbar->setGeometry(0, 0, 16, 121);
    vbar->SetParams(0, 100, 30, 25);
    auto* hbar = new TVornScrollBarView(bars);
    hbar->SetKind(TScrollBarKind::sbHorizontal);
    hbar->setGeometry(30, 0, 220, 16);
    hbar->SetParams(0, 100, 0, 0);
    form->addRow(QStringLiteral("滚动条"), bars);

    form->addRow(QStringLiteral("扩展面板与网格面板"), MakePanelGallery(page));

    auto* holder = new QWidget(page);
    // The rows' widgets were made on the page; installing the layout makes them children of
    // `holder`, the widget whose layout places them.
    holder->setLayout(form);
    // Without a page layout the holder stays at the top left corner and nothing resizes it with
    // the page.
    if (page->layout()) page->layout()->addWidget(holder);
    else holder->move(0, 0);
}
