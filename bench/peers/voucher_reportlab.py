#!/usr/bin/python3
"""Draws the vouchers of one voucher type with ReportLab, a page per voucher.

    voucher_reportlab.py DATABASE VOUCHER_TYPE OUT.pdf

The fields are those of the HTML document (voucher_html.py), placed on a
Letter page with the canvas calls ReportLab users write, in ReportLab's
built-in CJK font "STSong-Light": a CID font the PDF names but does not
embed, so the viewer must have a substitute for it.
"""

import datetime
import os
import sys

from reportlab.lib.pagesizes import letter
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.cidfonts import UnicodeCIDFont
from reportlab.pdfgen import canvas

# No compiled copy of the shared module beside the sources (tests run these).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import voucher_rows  # noqa: E402

FONT = "STSong-Light"
MARGIN = 34  # points
LINE = 11    # points a line of 8 point text
# The detail columns' left edges (the first three) and right edges (the
# amounts), in points from the left margin.
LINE_COLUMNS = [0, 30, 120, 230, 290, 350, 410, 470, 530]
HEADER_COLUMNS = 4
HEADER_WIDTH = 136


def draw_voucher(page, company, voucher, number, printed, printed_time):
    width, height = letter
    right = width - MARGIN
    y = height - MARGIN - 14
    page.setFont(FONT, 14)
    page.drawCentredString(width / 2, y, company.name)
    y -= 16
    page.setFont(FONT, 12)
    page.drawCentredString(width / 2, y, company.title)
    y -= 14
    page.setFont(FONT, 8)
    page.drawRightString(right, y, "{} 第 {} 页".format(printed, number))
    y -= LINE * 1.5
    header = voucher["header"]
    for row in range(0, len(header), HEADER_COLUMNS):
        for column, (label, text) in enumerate(header[row:row + HEADER_COLUMNS]):
            x = MARGIN + column * HEADER_WIDTH
            page.drawString(x, y, label)
            page.drawString(x + 46, y, text)
        y -= LINE
    y -= LINE / 2
    for column, (_, label) in enumerate(voucher_rows.LINE_FIELDS):
        page.drawString(MARGIN + LINE_COLUMNS[column] + (0 if column < 3 else -50), y, label)
    page.line(MARGIN, y - 3, right, y - 3)
    y -= LINE
    for line in voucher["lines"]:
        for column, text in enumerate(line):
            if column < 3:
                page.drawString(MARGIN + LINE_COLUMNS[column], y, text)
            else:
                page.drawRightString(MARGIN + LINE_COLUMNS[column], y, text)
        y -= LINE
    page.line(MARGIN, y + LINE - 3, right, y + LINE - 3)
    page.drawString(MARGIN, y, "合计")
    for column, text in enumerate(voucher["totals"][:6]):
        page.drawRightString(MARGIN + LINE_COLUMNS[column + 3], y, text)
    y -= LINE
    page.drawRightString(right, y, voucher["totals"][6])
    y -= LINE
    for text in voucher["notes"] + voucher["sign_off"]:
        page.drawString(MARGIN, y, text)
        y -= LINE
    page.drawRightString(right, y, "{} {}".format(printed, printed_time))


def write(path, db_path, voucher_type):
    pdfmetrics.registerFont(UnicodeCIDFont(FONT))
    db = voucher_rows.open_database(db_path)
    company = voucher_rows.Company(db, voucher_type)
    now = datetime.datetime.now()
    printed, printed_time = now.strftime("%Y/%m/%d"), now.strftime("%H:%M")
    page = canvas.Canvas(path, pagesize=letter, initialFontName=FONT, initialFontSize=8)
    page.setTitle(company.title)
    pages = 0
    for voucher in voucher_rows.vouchers(db, company, voucher_type):
        pages += 1
        draw_voucher(page, company, voucher, pages, printed, printed_time)
        page.showPage()
    page.save()
    return pages


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: voucher_reportlab.py DATABASE VOUCHER_TYPE OUT.pdf\n")
        return 2
    print("{} vouchers".format(write(argv[3], argv[1], argv[2])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
