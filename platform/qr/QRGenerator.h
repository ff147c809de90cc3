#pragma once
// Generation: one run of a report's bands over its data set, written as
// pages into a page store (see docs/report-engine.md for the order in which
// bands print). TQuickRep::Prepare, Preview and Print run it.

class TQuickRep;
class TPageStore;

// Writes the pages of one run of Report into Store, which is generating.
// What the report's handlers raise passes through; the report's groups and
// page-level bands are put back either way.
void GenerateReportPages(TQuickRep& Report, TPageStore& Store);
