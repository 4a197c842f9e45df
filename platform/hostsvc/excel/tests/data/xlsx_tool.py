# A second reader and writer for the workbook tests (openpyxl, xlwt).
#   dump FILE            cells, merges and sheet names of an .xlsx as JSON on stdout
#   template FILE        a template: two styled sheets, merged title, number format, totals
#   xls FILE             a legacy .xls with text, numbers, dates, a boolean, a percentage, a formula
#                        (xlwt stores no result for it) and a Chinese sheet name
#   formulas FILE        the source of formulas.xls and formulas.xlsx, which hold the cached
#                        results of its formulas: LibreOffice Calc saved it as .xls
#                        (soffice --headless --convert-to xls) and that .xls as .xlsx
#   payroll FILE         a payroll of 40,000 rows by 24 columns (about 600 KiB stored): names and
#                        ID numbers as shared strings, amounts, and a tax column of formulas that
#                        openpyxl stores without results
import datetime
import json
import sys


def dump(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    out = {"sheets": []}
    for ws in wb.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                v = c.value
                if v is None:
                    continue
                if isinstance(v, datetime.datetime):
                    v = v.strftime("%Y-%m-%d %H:%M:%S")
                elif isinstance(v, bool):
                    v = "TRUE" if v else "FALSE"
                elif isinstance(v, (int, float)):
                    v = repr(float(v))
                cells[c.coordinate] = {"v": str(v), "fmt": c.number_format}
        out["sheets"].append({
            "name": ws.title,
            "cells": cells,
            "merges": sorted(str(r) for r in ws.merged_cells.ranges),
            "widths": {k: d.width for k, d in ws.column_dimensions.items() if d.width},
        })
    json.dump(out, sys.stdout, ensure_ascii=False)


def template(path):
    import openpyxl
    from openpyxl.styles import Alignment, Border, Font, PatternFill, Side
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "申报表"
    thin = Side(style="thin")
    ws["A1"] = "扣缴个人所得税报告表"
    ws["A1"].font = Font(bold=True, size=16)
    ws["A1"].alignment = Alignment(horizontal="center")
    ws.merge_cells("A1:F1")
    for i, h in enumerate(["序号", "姓名", "证件号码", "收入额", "税额", "备注"]):
        c = ws.cell(row=3, column=i + 1, value=h)
        c.fill = PatternFill("solid", fgColor="DDEEFF")
        c.border = Border(left=thin, right=thin, top=thin, bottom=thin)
    for r in range(4, 9):
        for col in range(1, 7):
            c = ws.cell(row=r, column=col)
            c.border = Border(left=thin, right=thin, top=thin, bottom=thin)
            if col in (4, 5):
                c.number_format = "#,##0.00"
    ws["A10"] = "合计"
    ws.merge_cells("A10:C10")
    ws["D10"] = "=SUM(D4:D9)"
    ws["D10"].number_format = "#,##0.00"
    ws.column_dimensions["B"].width = 14
    ws.print_title_rows = "3:3"
    ws2 = wb.create_sheet("附表")
    ws2["A1"] = "附表标题"
    ws2.merge_cells("A1:C1")
    ws2["A2"] = 42
    ws2["B2"] = datetime.datetime(2024, 3, 15)
    ws2["B2"].number_format = "yyyy-mm-dd"
    wb.save(path)


def xls(path):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("人员信息")
    date_style = xlwt.easyxf(num_format_str="YYYY-MM-DD")
    ws.write(0, 0, "姓名")
    ws.write(0, 1, "收入")
    ws.write(0, 2, "入职日期")
    ws.write(0, 3, "证件号码")
    ws.write(1, 0, "张三")
    ws.write(1, 1, 1234.5)
    ws.write(1, 2, datetime.date(2024, 1, 15), date_style)
    ws.write(1, 3, "110101199001011234")
    ws.write(1, 4, True)
    ws.write(1, 5, 0.03, xlwt.easyxf(num_format_str="0.00%"))
    ws.write(1, 6, xlwt.Formula("B2*2"))
    ws.write(2, 0, "李四")
    ws.write(2, 1, 88)
    ws.write(2, 2, datetime.date(2023, 12, 31), date_style)
    ws2 = wb.add_sheet("Sheet2")
    ws2.write(0, 0, 0.1)
    wb.save(path)


def formulas(path):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "公式"
    rows = [
        ("数一", 12000, None),
        ("数二", 345.68, None),
        ("合计", "=B1+B2", "#,##0.00"),
        ("判断", '=IF(B3>10000,"是","否")', None),
        ("布尔", True, None),
        ("比较", "=B1>B2", None),
        ("除零", "=1/0", None),
        ("费率", 0.03, "0.00%"),
        ("双倍费率", "=B8*2", "0.00%"),
        ("日期", "=DATE(2024,2,29)", "yyyy-mm-dd"),
        ("长文本", '=REPT("长",5000)', None),
        ("空文本", '=""', None),
        ("金额", 1234.5, "#,##0.00"),
        ("时刻", 45000.5, "yyyy-mm-dd hh:mm:ss"),
        ("文本", "普通文本", None),
        ("拼接", '=CONCATENATE("A","B")', None),
        ("整数", 88, None),
        ("假", "=B1<B2", None),
        ("查找", '=VLOOKUP("无",A1:B2,2,FALSE)', None),
    ]
    for i, (label, value, fmt) in enumerate(rows, start=1):
        ws.cell(row=i, column=1, value=label)
        c = ws.cell(row=i, column=2, value=value)
        if fmt:
            c.number_format = fmt
    ws2 = wb.create_sheet("第二页")
    ws2["A1"] = "=公式!B3*2"
    ws2["A2"] = '=公式!B4&"的"'
    wb.save(path)


def payroll(path):
    import openpyxl
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "工资表"
    ws.append(["序号", "姓名", "证件类型", "证件号码", "所得项目"] + ["金额%d" % i for i in range(1, 19)] + ["税额"])
    given = "伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂华"
    for r in range(2, 40002):
        k = r * 7919
        name = "张王李赵刘陈杨黄"[k % 8] + given[k % 23] + given[(k // 23) % 23]
        ident = "1101%02d19%02d%02d%02d%04d" % (k % 97, 60 + k % 40, 1 + k % 12, 1 + k % 28, r)
        row = [r - 1, name, "居民身份证", ident, "正常工资薪金"]
        row += [round((k % 100000) / 7.0, 2) if i % 3 == 0 else (k % 5) * 100 for i in range(18)]
        row.append("=F%d*0.03" % r)
        ws.append(row)
    wb.save(path)


if __name__ == "__main__":
    {"dump": dump, "template": template, "xls": xls, "formulas": formulas, "payroll": payroll}[sys.argv[1]](sys.argv[2])
