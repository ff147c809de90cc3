// The report's statement fetched into a client data set from the in-process
// server, in one packet and in packets of --packet rows, against a bare loop
// that steps the same statement through SQLite's C interface and reads every
// column natively (integers, doubles, text bytes): the most any fetch could
// do. With --postgres the same statement is fetched in packets from
// PostgreSQL (a private server, as the tests make it) through the server
// object over loopback TCP, and set against the SQLite in-process figure.
// With --forward-only only a forward-only fetch in packets runs (nothing
// else adds to the process's memory), and its peak resident size and the
// most records held at once are printed.
//
//   packet_fetch [--rows N] [--runs N] [--packet N] [--postgres | --forward-only]
//
// Times are best of the runs, wall and processor time of this process;
// the peak resident size is the process's at the end.

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "appserver/CompanyData.h"
#include "appserver/DemoData.h"
#include "appserver/ServerObject.h"
#include "bench/demo_database.h"
#include "bench/sqlite_shell_timing.h"
#include "platform/com/AutoServer.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "tests/appserver/postgres_cluster.h"
#include "tests/appserver/report_statement.h"

using namespace kwbench;

namespace {

// Steps the statement and reads every column in its own type; the rows.
int BareLoop(const std::string& File, const std::string& Query, size_t& Checksum) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(File.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) throw Exception("cannot open");
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, Query.c_str(), static_cast<int>(Query.size()), &statement, nullptr) != SQLITE_OK)
    throw Exception(sqlite3_errmsg(db));
  const int columns = sqlite3_column_count(statement);
  int rows = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    ++rows;
    for (int c = 0; c < columns; ++c) {
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_INTEGER: Checksum += static_cast<size_t>(sqlite3_column_int64(statement, c)); break;
        case SQLITE_FLOAT: Checksum += static_cast<size_t>(sqlite3_column_double(statement, c)); break;
        case SQLITE_NULL: break;
        default: {
          const unsigned char* text = sqlite3_column_text(statement, c);
          const int bytes = sqlite3_column_bytes(statement, c);
          Checksum += bytes ? text[0] + static_cast<size_t>(bytes) : 0;
        }
      }
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// Opens the report and walks every record (fetching packets on demand);
// MostHeld is the most records the data set held at once.
int FetchAll(TSocketConnection& Connection, const AnsiString& Statement, int Packet, bool ForwardOnly = false,
             int* MostHeld = nullptr) {
  TClientDataSet report(nullptr);
  report.SetRemoteServer(&Connection);
  report.SetProviderName("Provider1");
  report.SetCommandText(Statement);
  if (Packet > 0) report.SetPacketRecords(Packet);
  report.SetForwardOnly(ForwardOnly);
  report.Open();
  int rows = 0;
  for (report.First(); !report.Eof(); report.Next()) {
    ++rows;
    if (MostHeld) *MostHeld = std::max(*MostHeld, report.RecordsHeld());
  }
  return rows;
}

template <class F>
TTiming Time(F Body) {
  TClock::time_point start = TClock::now();
  double cpu = SelfCpu();
  Body();
  return TTiming{Seconds(start), SelfCpu() - cpu};
}

TTiming Best(const std::vector<TTiming>& V) {
  TTiming best = V.front();
  for (const TTiming& t : V) {
    best.Wall = std::min(best.Wall, t.Wall);
    best.Cpu = std::min(best.Cpu, t.Cpu);
  }
  return best;
}

void Line(const char* What, const TTiming& T, const TTiming& Base) {
  std::printf("  %-34s %8.1f ms wall %8.1f ms cpu   ratio wall %.2f cpu %.2f\n", What, T.Wall * 1e3, T.Cpu * 1e3,
              T.Wall / Base.Wall, T.Cpu / Base.Cpu);
}

Variant SessionParams() {
  return VarArrayOf({Variant(kDemoProgram), Variant(kDemoAdmin), Variant("01"), Variant("DEMO")});
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 100000, runs = 5, packet = 5000;
  bool postgres = false, forwardOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) rows = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--packet") && i + 1 < argc) packet = std::max(1, std::atoi(argv[++i]));
    else if (!std::strcmp(argv[i], "--postgres")) postgres = true;
    else if (!std::strcmp(argv[i], "--forward-only")) forwardOnly = true;
    else {
      std::fprintf(stderr, "usage: packet_fetch [--rows N] [--runs N] [--packet N] [--postgres | --forward-only]\n");
      return 2;
    }
  }
  const std::string folder = MakeScratchFolder("packet_fetch");
  if (folder.empty()) return 2;
  int result = 0;
  try {
    const TDatabaseConfig config = MakeSqliteDemo(folder, rows);
    SetServerDatabaseConfig(config);
    RegisterServerObject();
    const AnsiString statement = kwtest::ReportStatement("WHERE (1=1 ) ");
    std::string query;
    {
      TCompanyData data(config);
      data.Connect(SessionParams());
      query = data.Backend().Translator().Translate(statement);
    }
    const std::string file = folder + "/DATA/DEMO.db";

    TSocketConnection local(nullptr);
    local.SetAppServer(CreateOleObject(ServerClassName));
    OleCall(local.AppServer(), "Connect", {SessionParams()});

    if (forwardOnly) {
      std::vector<TTiming> times;
      int mostHeld = 0, fetched = 0;
      for (int run = 0; run < runs; ++run)
        times.push_back(Time([&] { fetched = FetchAll(local, statement, packet, true, &mostHeld); }));
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      std::printf("report statement, %d rows x 64 fields, forward-only in packets of %d, best of %d runs:\n", fetched,
                  packet, runs);
      std::printf("  %.1f ms wall %.1f ms cpu, at most %d records held, peak resident size %.0f MB\n",
                  Best(times).Wall * 1e3, Best(times).Cpu * 1e3, mostHeld, usage.ru_maxrss / 1024.0);
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
      return fetched == rows ? 0 : 1;
    }
    std::vector<TTiming> bare, whole, packets;
    size_t checksum = 0;
    int counted[3] = {0, 0, 0};
    BareLoop(file, query, checksum);  // the file in the page cache for everybody
    for (int run = 0; run < runs; ++run) {
      bare.push_back(Time([&] { counted[0] = BareLoop(file, query, checksum); }));
      whole.push_back(Time([&] { counted[1] = FetchAll(local, statement, -1); }));
      packets.push_back(Time([&] { counted[2] = FetchAll(local, statement, packet); }));
    }
    std::printf("report statement, %d rows x 64 fields, best of %d runs (checksum %zu):\n", counted[0], runs,
                checksum % 1000);
    const TTiming base = Best(bare);
    Line("bare sqlite3_step loop", base, base);
    Line("client data set, one packet", Best(whole), base);
    const std::string packetLine = "client data set, packets of " + std::to_string(packet);
    Line(packetLine.c_str(), Best(packets), base);
    for (int c : counted)
      if (c != rows) {
        std::fprintf(stderr, "packet_fetch: fetched %d rows, expected %d\n", c, rows);
        result = 1;
      }

    if (postgres) {
      TDatabaseConfig pg;
      pg.Kind = TBackendKind::PostgreSQL;
      pg.ConnectionInfo = kwtest::PostgresConnection();
      MakeDemoDatabase(pg, rows);
      SetServerDatabaseConfig(pg);
      TAutoServer server;
      server.AddClass(ServerClassName);
      server.Start("127.0.0.1", 0);
      TSocketConnection remote(nullptr);
      remote.SetAddress("127.0.0.1");
      remote.SetPort(server.Port());
      remote.SetServerName(ServerClassName);
      remote.Open();
      OleCall(remote.AppServer(), "Connect", {SessionParams()});
      std::vector<TTiming> tcp;
      int pgRows = 0;
      FetchAll(remote, statement, packet);
      for (int run = 0; run < runs; ++run) tcp.push_back(Time([&] { pgRows = FetchAll(remote, statement, packet); }));
      server.Stop();
      // Processor time here is this process only: the PostgreSQL server's
      // own work is not in it, so wall time is the figure to compare.
      const TTiming sqlite = Best(packets), other = Best(tcp);
      std::printf("  %-34s %8.1f ms wall                  ratio wall to SQLite in-process packets %.2f\n",
                  "PostgreSQL, server over TCP", other.Wall * 1e3, other.Wall / sqlite.Wall);
      if (pgRows != rows) {
        std::fprintf(stderr, "packet_fetch: fetched %d rows from PostgreSQL, expected %d\n", pgRows, rows);
        result = 1;
      }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak resident size %.0f MB\n", usage.ru_maxrss / 1024.0);
  } catch (const Exception& e) {
    std::fprintf(stderr, "packet_fetch: %s\n", e.Message.c_str());
    result = 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "packet_fetch: %s\n", e.what());
    result = 2;
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return result;
}
