#pragma once
// The demo company the fetch benchmarks read: made afresh with a given
// number of detail rows, on SQLite in a folder or on another backend.

#include <memory>
#include <string>

#include "appserver/DemoData.h"
#include "appserver/SqlBackend.h"

namespace kwbench {

// Fills Config's company database "DEMO" with DetailRows detail rows.
inline void MakeDemoDatabase(const TDatabaseConfig& Config, int DetailRows) {
  TDemoOptions demo;
  demo.DetailRows = DetailRows;
  std::unique_ptr<TSqlBackend> backend = CreateCompanyDatabase(Config, demo.CompanyDatabase, true);
  FillDemoCompany(*backend, demo);
}

// The SQLite settings of a demo company in Folder/DATA, made afresh.
inline TDatabaseConfig MakeSqliteDemo(const std::string& Folder, int DetailRows) {
  TDatabaseConfig config;
  config.DataFolder = Folder + "/DATA";
  MakeDemoDatabase(config, DetailRows);
  return config;
}

}  // namespace kwbench
