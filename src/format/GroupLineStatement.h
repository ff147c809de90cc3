#pragma once
// The statement that counts a voucher report's group lines without fetching
// its rows: from the report's statement
//   SELECT list FROM ... [WHERE ...] [ORDER BY order]
// and the fields of the group expression, the group's columns and the
// number of rows of each group, over the same FROM and WHERE:
//   SELECT e1 AS F1, e2 AS F2, COUNT(*) AS KWLINES FROM ... GROUP BY e1, e2
//   ORDER BY order
// (the report's order when it names only group fields, else the group
// fields). A run that reads its rows only once, forward, learns the pages of
// each voucher from it before the first page.

#include <vector>

#include "platform/rtl/AnsiStrings.h"

// The name of the count column.
inline constexpr const char* kGroupLinesColumn = "KWLINES";

// Empty when the statement cannot be counted that way: no FROM at the top
// level, DISTINCT, GROUP BY, HAVING, UNION and the like, or a field the
// select list does not name.
AnsiString GroupLineStatement(const AnsiString& Sql, const std::vector<AnsiString>& Fields);
