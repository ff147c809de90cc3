#!/usr/bin/python3
"""Writes the vouchers of one voucher type as one HTML document, a page per
voucher, for the HTML-to-PDF converters.

    voucher_html.py DATABASE VOUCHER_TYPE OUT.html

Each voucher is a section that ends with a page break: the company and the
voucher's printed name, the page number and print date, the header fields,
the detail lines with their amounts, the totals, the notes, the sign-off
lines and the print date and time, in a CJK serif font (Noto Serif CJK SC).
"""

import datetime
import html
import os
import sys

# No compiled copy of the shared module beside the sources (tests run these).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import voucher_rows  # noqa: E402

STYLE = """
@page { size: Letter; margin: 12mm; }
body { font-family: "Noto Serif CJK SC", serif; font-size: 8pt; line-height: 1.2; margin: 0; }
section { page-break-after: always; }
section:last-child { page-break-after: auto; }
h1 { font-size: 14pt; text-align: center; margin: 0; }
h2 { font-size: 12pt; text-align: center; margin: 0 0 2mm 0; }
.printed { text-align: right; }
table { border-collapse: collapse; width: 100%; margin-top: 2mm; }
th, td { border: 0.5pt solid #444; padding: 0.2mm 1mm; }
td.n { text-align: right; }
table.header td { border: none; }
table.header th { border: none; text-align: left; width: 16mm; white-space: nowrap; }
p { margin: 0.5mm 0; }
"""

# Header fields a row.
HEADER_COLUMNS = 4


def write(out, db_path, voucher_type):
    db = voucher_rows.open_database(db_path)
    company = voucher_rows.Company(db, voucher_type)
    now = datetime.datetime.now()
    printed = now.strftime("%Y/%m/%d")
    printed_time = now.strftime("%H:%M")
    e = html.escape
    out.write('<!DOCTYPE html>\n<html lang="zh-CN"><head><meta charset="utf-8"><title>{}</title><style>{}</style>'
              '</head><body>\n'.format(e(company.title), STYLE))
    line_heads = "".join("<th>{}</th>".format(e(label)) for _, label in voucher_rows.LINE_FIELDS)
    pages = 0
    for voucher in voucher_rows.vouchers(db, company, voucher_type):
        pages += 1
        out.write("<section><h1>{}</h1><h2>{}</h2><p class=\"printed\">{} 第 {} 页</p><table class=\"header\">".format(
            e(company.name), e(company.title), printed, pages))
        header = voucher["header"]
        for row in range(0, len(header), HEADER_COLUMNS):
            out.write("<tr>{}</tr>".format("".join(
                "<th>{}</th><td>{}</td>".format(e(label), e(text)) for label, text in header[row:row + HEADER_COLUMNS])))
        out.write("</table><table><tr>{}</tr>".format(line_heads))
        for line in voucher["lines"]:
            out.write("<tr>{}</tr>".format("".join(
                '<td{}>{}</td>'.format(' class="n"' if i >= 3 else "", e(text)) for i, text in enumerate(line))))
        out.write('<tr><td colspan="3">合计</td>{}</tr></table>'.format(
            "".join('<td class="n">{}</td>'.format(e(t)) for t in voucher["totals"][:6])))
        out.write('<p class="printed">{}</p>'.format(e(voucher["totals"][6])))
        out.write("".join("<p>{}</p>".format(e(n)) for n in voucher["notes"]))
        out.write("".join("<p>{}</p>".format(e(s)) for s in voucher["sign_off"]))
        out.write('<p class="printed">{} {}</p></section>\n'.format(printed, printed_time))
    out.write("</body></html>\n")
    return pages


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: voucher_html.py DATABASE VOUCHER_TYPE OUT.html\n")
        return 2
    with open(argv[3], "w", encoding="utf-8") as out:
        pages = write(out, argv[1], argv[2])
    print("{} vouchers".format(pages))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
