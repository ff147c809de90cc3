/*
 * Builds the benchmark's voucher pages. TVoucherStyle interns three fonts and two pens into a page
 * store's resources, and VoucherPage(S, N) draws page N using the indices that came back, so pages
 * must be played against the same TPageResources the style was built on. The texts are converted
 * to GB before they are stored. Every number, name and department on a page is computed from N and
 * the line index alone.
 */
#pragma once
// Voucher pages as a voucher report puts them on an A5-landscape sheet: a
// title, a voucher header, a table of ten detail lines (Chinese asset
// names, departments, amounts) with its grid, a total and a sign-off line,
// about 70 texts and 20 lines. Every page has its own numbers and names.

#include <cstdio>
#include <memory>
#include <string>

#include "platform/qr/PageMetafile.h"
#include "platform/rtl/CodePages.h"

// These are indexed with % 12 and % 6 below, which matches the lengths of the arrays, so every
// page's index stays in range.
inline const char* const Names[] = {"办公桌", "笔记本电脑", "空调", "叉车", "服务器", "投影仪", "复印机", "货架",
                             "打印机", "会议桌", "文件柜", "交换机"};
inline const char* const Departments[] = {"财务部", "行政部", "生产一部", "仓储部", "信息中心", "销售部"};

// The resources of a voucher report, interned as generation interns them.
struct TVoucherStyle {
  // These are indices returned by the resource store, not the fonts and pens themselves; a page
  // drawn with them has meaning only against the same TPageResources.
  int16_t Title, Label, Detail, Pen, Thick;
  explicit TVoucherStyle(TPageResources& R) {
    std::string song = Utf8ToGB("宋体");
    Title = R.AddFont({song, 16, TFontStyles() << fsBold, GB2312_CHARSET, clBlack});
    Label = R.AddFont({song, 10.5, {}, GB2312_CHARSET, clBlack});
    Detail = R.AddFont({song, 9, {}, GB2312_CHARSET, clBlack});
    Pen = R.AddPen({clBlack, 26, psSolid});
    Thick = R.AddPen({clBlack, 53, psSolid});
  }
};

// Formats cents with one thousands group: 12345678 gives "123,456.78". Below 100000 the plain
// branch turns 98765 into "987.65", and 100 + Cents % 100 with its first digit dropped pads 5
// cents to "05". The costs made below peak at 150000 + 9799999 = 9949999 cents, "99,499.99", so
// one group is enough.
inline std::string Amount(long Cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%ld,%03ld.%02ld", Cents / 100000, (Cents / 100) % 1000, Cents % 100);
  return Cents >= 100000 ? buf : std::to_string(Cents / 100) + "." + std::to_string(100 + Cents % 100).substr(1);
}

// Page N of the run.
inline std::unique_ptr<TPageMetafile> VoucherPage(const TVoucherStyle& S, int N) {
  auto page = std::make_unique<TPageMetafile>(21000, 14800);
  auto gb = [](const std::string& Utf8) { return Utf8ToGB(Utf8); };
  page->AddText({1000, 600, 20000, 1400}, ptaCenter | ptaVCenter, S.Title, gb("固定资产折旧凭证"));
  page->AddText({1000, 1600, 7000, 2100}, ptaLeft, S.Label, gb("凭证号：ZJ-") + std::to_string(2026000 + N));
  page->AddText({7000, 1600, 14000, 2100}, ptaCenter, S.Label, gb("日期：2026-12-") + std::to_string(10 + N % 20));
  page->AddText({14000, 1600, 20000, 2100}, ptaRight, S.Label, gb("第 ") + std::to_string(N) + gb(" 页"));
  // The six column edges bound five columns, and each text sits 100 units inside its column's
  // edges.
  const TPageUnit cols[] = {1000, 4000, 9000, 12500, 16000, 20000};
  const char* heads[] = {"资产编号", "资产名称", "使用部门", "原值", "本期折旧"};
  // Row 0 holds the headings, rows 1 to 10 the detail lines and row 11 the total, so the table
  // ends at bottom = 2300 + 12 × 750 = 11300.
  TPageUnit top = 2300, row = 750;
  for (int c = 0; c < 5; ++c)
    page->AddText({cols[c] + 100, top, cols[c + 1] - 100, top + row}, ptaCenter | ptaVCenter, S.Label, gb(heads[c]));
  long total = 0;
  for (int l = 0; l < 10; ++l) {
    TPageUnit y = top + row * (l + 1);
    // Each cost is 150000 plus a remainder below 9800000, computed with N widened to long. For N =
    // 1 and l = 0 it is 150000 + 7919 = 157919 cents, depreciated at 157919 / 60 = 2631 cents.
    long cost = 150000 + (static_cast<long>(N) * 7919 + l * 104729) % 9800000;
    long depreciation = cost / 60;
    total += depreciation;
    page->AddText({cols[0] + 100, y, cols[1] - 100, y + row}, ptaLeft | ptaVCenter, S.Detail,
                  "FA-" + std::to_string(100000 + (N * 10 + l) % 900000));
    page->AddText({cols[1] + 100, y, cols[2] - 100, y + row}, ptaLeft | ptaVCenter, S.Detail,
                  gb(Names[(N + l) % 12]) + " " + std::to_string(1 + (N + l * 3) % 40) + gb("号"));
    page->AddText({cols[2] + 100, y, cols[3] - 100, y + row}, ptaLeft | ptaVCenter, S.Detail,
                  gb(Departments[(N * 3 + l) % 6]));
    page->AddText({cols[3] + 100, y, cols[4] - 100, y + row}, ptaRight | ptaVCenter, S.Detail, Amount(cost));
    page->AddText({cols[4] + 100, y, cols[5] - 100, y + row}, ptaRight | ptaVCenter, S.Detail, Amount(depreciation));
  }
  TPageUnit bottom = top + row * 12;
  page->AddText({cols[0] + 100, bottom - row, cols[3] - 100, bottom}, ptaLeft | ptaVCenter, S.Label, gb("合计"));
  page->AddText({cols[4] + 100, bottom - row, cols[5] - 100, bottom}, ptaRight | ptaVCenter, S.Label, Amount(total));
  // Thirteen horizontal rules close the twelve rows, with the outer two thick; each of the six
  // column edges runs the full height and is thick only at the table's sides.
  for (int r = 0; r <= 12; ++r)
    page->AddLine(cols[0], top + r * row, cols[5], top + r * row, r == 0 || r == 12 ? S.Thick : S.Pen);
  for (TPageUnit x : cols) page->AddLine(x, top, x, bottom, x == cols[0] || x == cols[5] ? S.Thick : S.Pen);
  page->AddText({1000, bottom + 500, 20000, bottom + 1000}, ptaLeft, S.Label,
                gb("主管：张明    审核：李华    记账：王芳    制单：赵强"));
  page->AddLine(1000, bottom + 1100, 20000, bottom + 1100, S.Pen);
  return page;
}
