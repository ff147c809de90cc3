/*
 * Fills a new company database with repeatable demo data for the fixed-asset transaction voucher
 * program, and can also set up a whole demo installation folder. FillDemoCompany checks the
 * options, then TDemoGenerator::Run writes every table in a fixed order inside one transaction
 * with bulk loading on. Each step keeps what later steps need in member vectors: users, suppliers,
 * assets and acquisition vouchers. All draws come from a seeded splitmix64 stream, so the same
 * seed and options give the same rows; the sign-off history draws from a second stream.
 * CreateDemoInstallation writes the client, server and registry ini files, reads the server's
 * database settings back, then creates and fills the company database.
 */
#include "appserver/DemoData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "appserver/AppServerErrors.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/IniFile.h"

namespace {

// splitmix64: tiny, fast and the same on every platform, unlike the
// standard distributions.
class TDemoRandom {
 public:
  // The seed is the whole state, so two generators with the same seed give the same sequence.
  explicit TDemoRandom(uint64_t Seed) : FState(Seed) {}
  uint64_t Next() {
    // Each call adds a fixed increment to the state and then mixes it. A value depends only on how
    // many draws came before it, so adding or removing any draw shifts every later value in the
    // demo.
    uint64_t z = (FState += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Lo..Hi inclusive.
  int64_t Range(int64_t Lo, int64_t Hi) { return Lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(Hi - Lo + 1)); }
  // Keeps the top 53 bits of one draw and divides by the number of 53-bit values, so the result
  // lies in [0, 1) and never reaches 1.
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  // Draws 1..100 and compares it with the percent, so Chance(30) is true for 30 of the 100
  // outcomes.
  bool Chance(int Percent) { return Range(1, 100) <= Percent; }
  // Uses one Range draw over the indices 0..size-1 and returns a reference into the vector.
  template <class T>
  const T& Pick(const std::vector<T>& Items) { return Items[static_cast<std::size_t>(Range(0, static_cast<int64_t>(Items.size()) - 1))]; }

 private:
  uint64_t FState;
};

// Texts are written here in UTF-8 and go to the database in its code page.
struct TText {
  // The backend's code page, so all demo texts are converted into the encoding the database
  // stores.
  explicit TText(unsigned CodePage) : CodePage(CodePage) {}
  // Converts when called, so each literal is converted again on every use unless the caller keeps
  // the result.
  AnsiString operator()(const std::string& Utf8) const { return Utf8ToAnsi(Utf8, CodePage); }
  unsigned CodePage;
};

// Pads with zeros to Width but never cuts: Digits(7, 3) gives "007" and Digits(1234, 3) gives
// "1234".
AnsiString Digits(int64_t Value, int Width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", Width, static_cast<long long>(Value));
  return buffer;
}

// Gives the eight-character "yyyymmdd" form the date columns use; 3 January 2023 becomes
// "20230103".
AnsiString Date8(TDateTime Date) {
  int year, month, day;
  DecodeDate(Date, year, month, day);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", year, month, day);
  return buffer;
}

// The Currency value is built from ten-thousandths, so cents are multiplied by 100: 12345 cents
// (123.45) becomes 1234500.
Variant Money(int64_t Cents) { return Variant(Currency::FromScaled(Cents * 100)); }
// Passes ten-thousandths straight through: 72150 is the rate 7.2150 and 1300 is 13 percent.
Variant Rate(int64_t TenThousandths) { return Variant(Currency::FromScaled(TenThousandths)); }

// One asset class: Assets draws an item and a model from Items and a cost between MinCost and
// MaxCost.
struct TAssetKind {
  const char* Code;      // asset class and the prefix of asset numbers
  const char* Caption;   // class name
  const char* Unit;
  int64_t MinCost, MaxCost;  // yuan
  // Useful life, copied into TAsset and used by Vouchers for depreciation and remaining months.
  int LifeMonths;
  std::vector<std::pair<const char*, std::vector<const char*>>> Items;  // name, models
};

// A function-local static, built on first use and shared by every later call.
const std::vector<TAssetKind>& AssetKinds() {
  static const std::vector<TAssetKind> kinds = {
      {"DZ", "电子设备", "台", 3000, 80000, 36,
       {{"笔记本电脑", {"联想 ThinkPad X1 Carbon 14英寸", "戴尔 Latitude 7440 i7/16G/512G", "华为 MateBook X Pro"}},
        {"台式电脑", {"联想 启天 M437 i5/8G/1T", "惠普 ProDesk 400 G9", "戴尔 OptiPlex 7010"}},
        {"服务器", {"戴尔 PowerEdge R740 双路", "华为 FusionServer 2288H V5", "浪潮 NF5280M6"}},
        {"激光打印机", {"惠普 LaserJet M404dn", "兄弟 HL-L5100DN", "佳能 LBP325x"}},
        {"投影仪", {"爱普生 CB-X50 3600流明", "明基 MX560"}},
        {"核心交换机", {"华为 S5735-L48T4X", "新华三 S5130-52S"}},
        {"不间断电源", {"山特 C10KS 10kVA", "艾默生 UHA1R-0100L"}}}},
      {"JQ", "机器设备", "台", 50000, 1800000, 120,
       {{"数控车床", {"沈阳机床 CAK6150 1500mm", "大连机床 CKA6150"}},
        {"立式加工中心", {"海天精工 VMC850 三轴", "北京精雕 JDGR400"}},
        {"注塑机", {"海天 MA1600/540 160吨", "震雄 EF-180"}},
        {"螺杆空压机", {"阿特拉斯 GA37 37kW", "复盛 SA-50A"}},
        {"电动叉车", {"杭叉 CPD30 3吨", "合力 CPD25 2.5吨"}},
        {"焊接机器人", {"安川 MA1440 六轴", "发那科 ARC Mate 100iD"}}}},
      {"YS", "运输设备", "辆", 90000, 450000, 96,
       {{"小型轿车", {"大众 帕萨特 330TSI", "丰田 凯美瑞 2.0G"}},
        {"商务车", {"别克 GL8 ES 陆尊", "本田 奥德赛 2.0L"}},
        {"厢式货车", {"江铃 顺达 4.2米", "福田 欧马可 S1"}}}},
      {"BG", "办公设备", "套", 2000, 60000, 60,
       {{"柜式空调", {"格力 KFR-72LW 3匹", "美的 KFR-51LW 2匹"}},
        {"会议系统", {"宝利通 Group 500", "华为 Board2 86英寸"}},
        {"办公桌椅", {"震旦 DS-1814 主管桌组", "圣奥 S-2000 工位组"}},
        {"保险柜", {"得力 4078 大型保管箱", "永发 BGX-1200"}}}},
      {"FW", "房屋建筑", "栋", 800000, 12000000, 240,
       {{"生产厂房", {"钢结构 三千平方米", "框架结构 五千平方米"}},
        {"成品仓库", {"钢结构 一千五百平方米", "砖混结构 八百平方米"}},
        {"办公楼", {"框架结构 六层", "框架结构 四层"}}}}};
  // The order matters: Assets chooses a kind by index with a table of five weights, one per entry
  // here.
  return kinds;
}

// A voucher type with the print settings CMSMQ keeps for it. The types
// differ on purpose, so that the report shows each way a type can preset
// the option window: fixed or editable notes and sign-off lines, lines on
// every page or on the last, a fixed layout, the program's layout.
struct TVoucherType {
  const char* Code;
  const char* Name;
  const char* PrintedName;
  // Relative frequency of the type. The six weights add up to 100, and Vouchers draws over their
  // sum.
  int Weight;
  bool Improvement;  // detail lines carry improvement costs
  bool Supplier;     // a supplier is named
  // The codes name CMSMS texts: notes are kind 1, sign-off lines kind 2. The paired "Y"/"N" values
  // are stored as given.
  const char* NoteCode;
  const char* NoteEditable;
  const char* SignOffCode;
  const char* SignOffEditable;
  const char* NotesEveryPage;
  const char* SignOffEveryPage;
  const char* Layout;  // empty: the program's layout (CMSMT)
  const char* LayoutChangeable;
  const char* TotalsEveryPage;
};

// The order of this table is the order TypeIndex returns, the order of the cumulative weight draw,
// and the row order of the sequence counters in Vouchers. The second character of each code marks
// acquisitions ('1') and impairments ('4').
const std::vector<TVoucherType>& VoucherTypes() {
  // Acquisitions are signed off electronically ("SGNARA"): their sign-off
  // lines come from the sign-off history.
  static const std::vector<TVoucherType> types = {
      {"A1", "资产取得单", "固定资产取得凭证", 30, false, true, "N01", "Y", "SGNARA", "N", "N", "Y", kDemoLayout, "Y", "Y"},
      {"A2", "资产改良单", "固定资产改良凭证", 25, true, true, "N01", "Y", "S01", "Y", "N", "Y", kDemoLayout, "Y", "N"},
      {"A3", "资产重估单", "固定资产重估凭证", 10, false, false, "", "N", "S01", "Y", "N", "Y", kDemoLayout, "Y", "Y"},
      {"A4", "资产减值单", "固定资产减值凭证", 10, false, false, "N02", "N", "S01", "Y", "N", "Y", kDemoCompactLayout, "N", "Y"},
      {"A5", "资产出售单", "固定资产出售凭证", 15, false, true, "N01", "Y", "S02", "Y", "Y", "Y", kDemoLayout, "Y", "Y"},
      {"A6", "资产报废单", "固定资产报废凭证", 10, false, false, "N02", "Y", "S01", "Y", "N", "N", "", "Y", "Y"}};
  return types;
}

// PersonName joins one surname and one given name from these pools.
const std::vector<const char*> kSurnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                            "徐", "孙", "马", "朱", "胡", "郭", "何", "林", "罗", "高"};
const std::vector<const char*> kGivenNames = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "洋", "艳", "勇",
                                              "军", "杰", "娟", "涛", "明", "超", "秀英", "建华", "志强",
                                              "海燕", "晓明", "文博", "子涵"};
const std::vector<const char*> kCities = {"上海", "苏州", "深圳", "北京", "广州", "杭州",
                                          "南京", "宁波", "东莞", "天津", "成都", "武汉"};
const std::vector<const char*> kFirmWords = {"华东", "恒信", "鼎盛", "宏达", "联创", "金桥",
                                             "瑞丰", "永安", "天成", "中科", "新世纪", "博远"};
const std::vector<std::pair<const char*, const char*>> kTrades = {
    {"电子设备", "电子"}, {"机械制造", "机械"}, {"信息科技", "科技"}, {"办公用品", "办公"},
    {"汽车销售服务", "汽车"}, {"建筑工程", "建筑"}, {"自动化设备", "自动化"}, {"空调工程", "空调"}};
// The empty remark appears three times in twelve, so a quarter of vouchers get no remark.
const std::vector<const char*> kRemarks = {"", "", "", "依采购合同办理", "年度资产盘点后补录", "总经理特批",
                                           "随货附发票及保修卡", "分期付款，首付三成", "旧设备以旧换新",
                                           "已办理产权登记", "研发中心专用设备", "转入在建工程核算"};
const std::vector<const char*> kDetailTexts = {"设备款", "安装调试费", "运输费", "配件及备品", "软件许可",
                                               "改造工程款", "检测认证费", "技术服务费", "评估费", "拆除清理费"};
const std::vector<const char*> kLocations = {"一号厂房", "二号厂房", "总部大楼", "研发中心", "成品仓库", "华南办事处"};

// A linear search over the voucher types. An unknown code raises EAppServerError; FillDemoCompany
// calls it before anything is written.
std::size_t TypeIndex(const AnsiString& Code) {
  const auto& types = VoucherTypes();
  for (std::size_t i = 0; i < types.size(); ++i)
    if (Code == types[i].Code) return i;
  throw EAppServerError("No asset voucher type " + Code + " in the demo (A1 to A6)");
}

// Users() uses only indices 1 to 4 of these departments, while Assets draws from all six.
struct TDepartment {
  const char* Code;
  const char* Name;
};
const std::vector<TDepartment> kDepartments = {{"D100", "总经理室"}, {"D200", "财务部"}, {"D300", "资产管理部"},
                                               {"D400", "生产部"}, {"D500", "研发中心"}, {"D600", "信息部"}};

// Kept for each asset written, so that vouchers name existing assets and reuse their cost,
// department and life.
struct TAsset {
  AnsiString Code, Department;
  int64_t CostCents;
  int LifeMonths;
};

// The private steps share FDb, FRandom and the collected vectors. The order of the calls in Run
// fixes both the order of the draws and which data each step can refer to.
class TDemoGenerator {
 public:
  // The main stream starts at Options.Seed, and texts are converted to the backend's code page.
  TDemoGenerator(TSqlBackend& Backend, const TDemoOptions& Options)
      : FDb(Backend), FOptions(Options), FRandom(Options.Seed), FText(Backend.CodePage()) {}

  // Bulk loading stays on for the whole run. Any exception rolls the transaction back and turns
  // bulk loading off before rethrowing, so nothing from a failed run is committed.
  TDemoSummary Run() {
    FDb.SetBulkLoading(true);
    FDb.BeginTransaction();
    try {
      // Order needed: users and suppliers come before assets, which pick from both; assets come
      // before vouchers; vouchers come before the sign-off history, which reads FSignedVouchers.
      Company();
      Users();
      Programs();
      Layouts();
      VoucherTypesAndTexts();
      Suppliers();
      Assets();
      Vouchers();
      SignOffHistory();
      FDb.Commit();
    } catch (...) {
      FDb.Rollback();
      FDb.SetBulkLoading(false);
      throw;
    }
    FDb.SetBulkLoading(false);
    return FSummary;
  }

 private:
  // Standard columns first: COMPANY, CREATOR, USR_GROUP, CREATE_DATE.
  std::vector<AnsiString> Columns(std::initializer_list<const char*> Own) {
    // These four names match, in order, the four values Standard pushes, so each step's own
    // columns follow them one for one.
    std::vector<AnsiString> columns = {"COMPANY", "CREATOR", "USR_GROUP", "CREATE_DATE"};
    for (const char* c : Own) columns.push_back(c);
    return columns;
  }
  // Clears the row and starts it with company, creator, group "ADMIN" and create date. Every row
  // is built from this, so it must come first.
  void Standard(std::vector<Variant>& Row, const AnsiString& Creator = kDemoAdmin, const AnsiString& Date = "20230101") {
    Row.clear();
    Row.push_back(Variant(FOptions.CompanyCode));
    Row.push_back(Variant(Creator));
    Row.push_back(Variant(AnsiString("ADMIN")));
    Row.push_back(Variant(Date));
  }
  // Converts a UTF-8 text to the database code page and wraps it in a Variant.
  Variant T(const std::string& Utf8) { return Variant(FText(Utf8)); }
  // The surname is drawn in its own statement so that it is drawn before the given name on every
  // compiler.
  std::string PersonName() {
    std::string surname = FRandom.Pick(kSurnames);
    return surname + FRandom.Pick(kGivenNames);
  }

  void Company() {
    // Writes the CMSML company rows; each row's nine values follow ML001 to ML009.
    auto out = FDb.BulkInsert("CMSML", Columns({"ML001", "ML002", "ML003", "ML004", "ML005", "ML006", "ML007", "ML008", "ML009"}));
    std::vector<Variant> row;
    // The demo's own company first, then two sister companies of the group.
    struct TCompany {
      AnsiString Code;
      const char* Name;
      const char* FullName;
      const char* TaxNumber;
      const char* Phone;
      const char* Fax;
      const char* Address;
      const char* Manager;
      const char* EnglishName;
    };
    const TCompany companies[] = {
        {FOptions.CompanyCode, "示范精密机械有限公司", "上海示范精密机械制造有限公司", "91310115MA1K4XXX8N",
         "021-58880000", "021-58880001", "上海市浦东新区张江高科技园区碧波路690号", "陈建华",
         "Demo Precision Machinery Co., Ltd."},
        {"02", "示范精密（苏州）", "示范精密机械（苏州）有限公司", "91320594MA1M7XXX2K", "0512-62880000",
         "0512-62880001", "江苏省苏州市工业园区星湖街328号", "王志强", "Demo Precision Machinery (Suzhou) Co., Ltd."},
        {"03", "示范精密（深圳）", "示范精密机械（深圳）有限公司", "91440300MA5F9XXX6P", "0755-26880000",
         "0755-26880001", "广东省深圳市南山区科技南十二路18号", "林海燕", "Demo Precision Machinery (Shenzhen) Co., Ltd."}};
    for (const TCompany& c : companies) {
      // Skips a sister entry whose code equals the demo's own code, so no code is inserted twice.
      // With CompanyCode "02", the demo's row comes first and the second entry is dropped.
      if (&c != &companies[0] && c.Code == FOptions.CompanyCode) continue;  // a demo made as company 02 or 03
      Standard(row);
      for (Variant v : {Variant(c.Code), T(c.Name), T(c.FullName), Variant(c.TaxNumber), Variant(c.Phone),
                        Variant(c.Fax), T(c.Address), T(c.Manager), Variant(c.EnglishName)})
        row.push_back(v);
      out->Add(row);
    }
    out->Finish();

    struct TSetting {
      const char* Key;
      std::string Value;
      const char* Caption;
    };
    // System settings written to ADMSS for the demo's company, each with its value and caption.
    const TSetting settings[] = {{"KWE002", "示范精密机械有限公司", "公司简称"},
                                 {"Sys001", "1", "日期显示格式"},
                                 {"Sys002", "/", "日期分隔符"},
                                 {"Sys026", "1", "民国年显示"},
                                 {"Sys042", "Y", "启用传真及电子邮件"},
                                 {"Sys060", "Y", "启用电子签核"},
                                 {"Sys174", "N", "签核使用网络服务"}};
    auto ss = FDb.BulkInsert("ADMSS", Columns({"SS001", "SS002", "SS003", "SS004"}));
    for (const TSetting& s : settings) {
      Standard(row);
      row.push_back(Variant(FOptions.CompanyCode));
      row.push_back(Variant(s.Key));
      row.push_back(T(s.Value));
      row.push_back(T(s.Caption));
      ss->Add(row);
    }
    ss->Finish();
  }

  void Users() {
    auto out = FDb.BulkInsert("ADMMF", Columns({"MF001", "MF002", "MF004", "MF005", "MF006", "MF007", "MF008"}));
    std::vector<Variant> row;
    // The administrator is added first, so index 0 of FUsers and FUserNames is the administrator;
    // the sign-off steps rely on this index.
    Standard(row);
    for (Variant v : {Variant(kDemoAdmin), T("系统管理员"), Variant("ADMIN"), Variant("admin@demo.example.com"),
                      Variant("021-58880000"), Variant("Y"), Variant("D600")})
      row.push_back(v);
    out->Add(row);
    FUsers.push_back(kDemoAdmin);
    FUserNames.push_back("系统管理员");
    // Adds twelve more users, U001 to U012.
    for (int i = 1; i <= 12; ++i) {
      AnsiString code = "U" + Digits(i, 3);
      // 1 + i % 4 gives indices 1 to 4. U001 gets index 2 and U004 gets index 1, so none of these
      // users is in the first or the last department.
      const TDepartment& dept = kDepartments[static_cast<std::size_t>(1 + i % 4)];
      std::string name = PersonName();
      Standard(row);
      // Every third user (U003, U006, U009, U012) joins group AC and the rest join FA; the two
      // groups get different rights below.
      for (Variant v : {Variant(code), T(name), Variant(i % 3 == 0 ? "AC" : "FA"),
                        Variant(LowerCase(code) + "@demo.example.com"), Variant("021-5888" + Digits(1000 + i, 4)),
                        Variant("N"), Variant(dept.Code)})
        row.push_back(v);
      out->Add(row);
      FUsers.push_back(code);
      FUserNames.push_back(name);
    }
    out->Finish();
    // Counts the administrator too, so the summary reports 13 users.
    FSummary.Users = static_cast<int>(FUsers.size());

    // Rights: the administrator may do everything; the asset group prints
    // but sees no cost amounts; the accounting group sees them too and its
    // rows are limited to audited vouchers.
    auto rights = FDb.BulkInsert("ADMMG", Columns({"MG001", "MG002", "MG003", "MG004", "MG005", "MG006", "MG007",
                                                   "MG008", "MG009", "MG010", "MG011", "MG012"}));
    struct TRight {
      const char* Who;
      const char* Program;
      const char* Rights;
      const char* Condition;
      const char* TableRights;
    };
    // MG001 holds either a user code or a group code; the administrator gets "*" for every
    // program. The AC row condition TC015='Y' matches the audit flag that Vouchers writes.
    const TRight entries[] = {{kDemoAdmin, "*", "YYYYYYYY", "", "N"},
                              {"FA", kDemoProgram, "YYNYYYNY", "", "N"},
                              {"AC", kDemoProgram, "YNNYYYYY", "TC015='Y'", "Y"}};
    for (const TRight& r : entries) {
      Standard(row);
      for (Variant v : {Variant(r.Who), Variant(r.Program), Variant(r.Rights), Variant("R"), Variant("Y"),
                        Variant("N"), Variant(""), Variant(""), Variant(r.Condition), Variant(r.TableRights),
                        Variant(""), Variant("")})
        row.push_back(v);
      rights->Add(row);
    }
    rights->Finish();
    // A table-level condition for group AC on ASTTC that leaves out vouchers whose audit flag
    // Vouchers set to "V".
    auto tables = FDb.BulkInsert("ADMMH", Columns({"MH001", "MH002", "MH003", "MH004"}));
    Standard(row);
    for (Variant v : {Variant("AC"), Variant(kDemoProgram), Variant("ASTTC"), Variant("TC015<>'V'")}) row.push_back(v);
    tables->Add(row);
    tables->Finish();
  }

  // Registers the one demo program in ADMMB and its print defaults in CMSMT.
  void Programs() {
    std::vector<Variant> row;
    auto programs = FDb.BulkInsert("ADMMB", Columns({"MB001", "MB002", "MB003", "MB004", "MB005", "MB006", "MB007",
                                                     "MB008", "MB009"}));
    Standard(row);
    for (Variant v : {Variant(kDemoProgram), T("资产异动凭证"), Variant("AST"), Variant("R"), Variant("9.0.0.0"),
                      Variant("Y"), T("固定资产交易凭证打印"), Variant("Y"), Variant("Asset Transaction Voucher")})
      row.push_back(v);
    programs->Add(row);
    programs->Finish();

    auto settings = FDb.BulkInsert("CMSMT", Columns({"MT001", "MT002", "MT003", "MT004", "MT005", "MT006", "MT007",
                                                     "MT008", "MT009", "MT010", "MT011", "MT012", "MT013", "MT014"}));
    Standard(row);
    // Default note code N01 and sign-off code S01 match the CMSMS rows written later. The last
    // value is the program's own layout, which a voucher type with an empty layout (A6) falls back
    // on.
    for (Variant v : {Variant(kDemoProgram), Variant("N01"), Variant("Y"), Variant("N"), Variant(""), Variant(""),
                      Variant(""), Variant("S01"), Variant("Y"), Variant("N"), Variant(""), Variant(""),
                      T("固定资产异动凭证"), T(kDemoLayout)})
      row.push_back(v);
    settings->Add(row);
    settings->Finish();
  }

  // The layouts the voucher types name, stored as the layout window stores
  // them: the differences from the window as the program builds it.
  void Layouts() {
    struct TLayout {
      const char* Name;
      const char* Text;
    };
    // The first layout changes nothing compared with the program's window. The compact one only
    // sets the report zoom to 80.
    const TLayout layouts[] = {
        {kDemoLayout, "inherited frmZKPW31Fmt: TfrmZKPW31Fmt\r\nend"},
        {kDemoCompactLayout,
         "inherited frmZKPW31Fmt: TfrmZKPW31Fmt\r\n  inherited QuickRep1: TQuickRep\r\n    Zoom = 80\r\n  end\r\nend"}};
    auto out = FDb.BulkInsert("WARRANT", Columns({"NT001", "NT002", "NT003", "NT004", "NT005", "NT006", "FLAG"}));
    std::vector<Variant> row;
    for (const TLayout& layout : layouts) {
      Standard(row);
      // The layout name is converted to the code page. The form text is ASCII and is stored as it
      // is.
      for (Variant v : {Variant(kDemoLayoutKind), T(layout.Name), Variant("1"), Variant(""), Variant(layout.Text),
                        Variant(0), Variant(1)})
        row.push_back(v);
      out->Add(row);
    }
    out->Finish();
  }

  void VoucherTypesAndTexts() {
    std::vector<Variant> row;
    auto types = FDb.BulkInsert("CMSMQ", Columns({"MQ001", "MQ002", "MQ003", "MQ004", "MQ005", "MQ006", "MQ007",
                                                  "MQ008", "MQ009", "MQ010", "MQ011", "MQ012", "MQ013", "MQ014",
                                                  "MQ015", "MQ016"}));
    for (const TVoucherType& t : VoucherTypes()) {
      Standard(row);
      // Values follow MQ001 to MQ016. MQ003 puts every demo type into kDemoCategory, which the
      // report lists.
      for (Variant v : {Variant(t.Code), T(t.Name), Variant(kDemoCategory), Variant(t.NoteCode),
                        Variant(t.NoteEditable), Variant(t.SignOffCode), Variant(t.SignOffEditable), Variant("2"),
                        Variant(5), Variant(t.NotesEveryPage), Variant(t.SignOffEveryPage), T(t.Layout),
                        Variant(t.LayoutChangeable), T(t.PrintedName), Variant(t.TotalsEveryPage), Variant("N")})
        row.push_back(v);
      types->Add(row);
    }
    // A voucher type of another category, which the asset report never lists.
    Standard(row);
    // Category "C2" is not kDemoCategory, so this type stays out of the asset report.
    for (Variant v : {Variant("B1"), T("折旧计提单"), Variant("C2"), Variant(""), Variant("Y"), Variant(""),
                      Variant("Y"), Variant("2"), Variant(5), Variant("N"), Variant("N"), Variant(""), Variant("Y"),
                      T("折旧计提凭证"), Variant("Y"), Variant("N")})
      row.push_back(v);
    types->Add(row);
    types->Finish();

    auto texts = FDb.BulkInsert("CMSMS", Columns({"MS001", "MS002", "MS003", "MS004", "MS005", "MS006"}));
    struct TCommonText {
      const char* Kind;
      const char* Code;
      const char* Caption;
      const char* Lines[3];
    };
    // The codes here are the ones the voucher types and CMSMT name, including SGNARA, which only
    // A1 uses.
    const TCommonText common[] = {
        {"1", "N01", "资产凭证页脚", {"本凭证一式三联", "第一联：财务部留存", "第二联：资产管理部留存"}},
        {"1", "N02", "简要页脚", {"如有疑问请洽资产管理部", "", ""}},
        {"2", "S01", "三级签核", {"核准：", "审核：", "制单："}},
        {"2", "S02", "四级签核", {"总经理：", "财务经理：", "部门经理：经办人："}},
        {"2", "SGNARA", "电子签核", {"依电子签核记录", "", ""}}};
    for (const TCommonText& c : common) {
      Standard(row);
      for (Variant v : {Variant(c.Kind), Variant(c.Code), T(c.Caption), T(c.Lines[0]), T(c.Lines[1]), T(c.Lines[2])})
        row.push_back(v);
      texts->Add(row);
    }
    texts->Finish();

    // The acquisition voucher runs through the sign-off workflow.
    auto signOff = FDb.BulkInsert("ADMMQ", Columns({"MQ001", "MQ002", "MQ003", "MQ004", "MQ005"}));
    Standard(row);
    for (Variant v : {Variant(kDemoProgram), Variant("A1"), Variant("WF-AST-01"), Variant("Y"), T("资产取得签核流程")})
      row.push_back(v);
    signOff->Add(row);
    signOff->Finish();
    // The sign-off service entry for the same program and type A1.
    auto service = FDb.BulkInsert("SGSMC", Columns({"MC001", "MC002", "MC003", "MC004", "MC005"}));
    Standard(row);
    for (Variant v : {Variant(kDemoProgram), Variant("A1"), Variant("ASTA1"), Variant("Y"),
                      Variant("http://127.0.0.1/signoff/service")})
      row.push_back(v);
    service->Add(row);
    service->Finish();
  }

  void Suppliers() {
    auto out = FDb.BulkInsert("PURMA", Columns({"MA001", "MA002", "MA003", "MA004", "MA005", "MA006", "MA007", "MA008",
                                                "MA009", "MA010", "MA011"}));
    std::vector<Variant> row;
    // The summary reports this fixed count.
    const int count = 40;
    for (int i = 1; i <= count; ++i) {
      const char* city = FRandom.Pick(kCities);
      // The firm word cycles by index instead of being drawn, so suppliers 1 and 13 share a word.
      const char* word = kFirmWords[static_cast<std::size_t>((i - 1) % kFirmWords.size())];
      const auto& trade = kTrades[static_cast<std::size_t>(FRandom.Range(0, static_cast<int64_t>(kTrades.size()) - 1))];
      AnsiString code = "V" + Digits(i, 4);
      std::string contact = PersonName();
      // One draw a statement: the order of draws must not depend on the compiler.
      int64_t area = FRandom.Range(20, 29);
      int64_t phone = FRandom.Range(50000000, 89999999);
      const char* street = kFirmWords[static_cast<std::size_t>(FRandom.Range(0, 11))];
      int64_t house = FRandom.Range(1, 999);
      Standard(row);
      // A braced list is evaluated left to right, so the one draw inside it (the tax number)
      // always follows the draws above. Every fifth supplier is foreign and trades in USD.
      for (Variant v : {Variant(code), T(std::string(word) + trade.second), T(std::string(city) + word + trade.first + "有限公司"),
                        Variant("9131" + Digits(FRandom.Range(10000000, 99999999), 8) + "X"),
                        Variant(i % 5 == 0 ? "IMP" : "DOM"), T(contact),
                        Variant("0" + Digits(area, 2) + "-" + Digits(phone, 8)),
                        Variant(""), Variant("sales@" + LowerCase(code) + ".example.com"),
                        T(std::string(city) + "市" + street + "路" + std::to_string(house) + "号"),
                        Variant(i % 5 == 0 ? "USD" : "RMB")})
        row.push_back(v);
      out->Add(row);
      FSuppliers.push_back(code);
    }
    out->Finish();
    FSummary.Suppliers = count;
  }

  void Assets() {
    // Derives the asset count from the detail-line target or the voucher count and keeps it
    // between 60 and 20000. Vouchers = 1000 gives 100, Vouchers = 200 gives 60, and DetailRows =
    // 5000000 gives 20000.
    int count = FOptions.DetailRows > 0 ? FOptions.DetailRows / 100 : FOptions.Vouchers / 10;
    count = std::max(60, std::min(count, 20000));
    auto out = FDb.BulkInsert("ASTMB", Columns({"MB001", "MB002", "MB003", "MB004", "MB005", "MB006", "MB007", "MB008",
                                                "MB009", "MB010", "MB011", "MB012", "MB013", "MB014"}));
    std::vector<Variant> row;
    const auto& kinds = AssetKinds();
    for (int i = 1; i <= count; ++i) {
      // Many small items, few buildings.
      static const int kKindWeights[] = {40, 25, 8, 24, 3};
      int64_t roll = FRandom.Range(1, 100), k = 0;
      // Walks the running totals of the weights: a roll of 1..40 gives kind 0, 41..65 kind 1,
      // 66..73 kind 2, 74..97 kind 3 and 98..100 kind 4.
      for (int acc = kKindWeights[0]; roll > acc; acc += kKindWeights[++k]) {
      }
      const TAssetKind& kind = kinds[static_cast<std::size_t>(k)];
      const auto& item = kind.Items[static_cast<std::size_t>(FRandom.Range(0, static_cast<int64_t>(kind.Items.size()) - 1))];
      const char* model = item.second[static_cast<std::size_t>(FRandom.Range(0, static_cast<int64_t>(item.second.size()) - 1))];
      TAsset asset;
      asset.Code = AnsiString(kind.Code) + Digits(i, 6);
      asset.Department = kDepartments[static_cast<std::size_t>(FRandom.Range(0, 5))].Code;
      // Whole yuan drawn in the kind's range are turned into cents, and random cents 0..99 are
      // added.
      asset.CostCents = FRandom.Range(kind.MinCost, kind.MaxCost) * 100;
      asset.CostCents += FRandom.Range(0, 99);
      asset.LifeMonths = kind.LifeMonths;
      // The acquisition date is 1 January 2015 plus 0 to 2900 days.
      TDateTime acquired = EncodeDate(2015, 1, 1) + static_cast<double>(FRandom.Range(0, 2900));
      Standard(row);
      // The picks in this list run left to right. MB011 is a twentieth of the cost, truncated:
      // 1234567 cents gives 61728.
      for (Variant v : {Variant(asset.Code), T(item.first), T(model), T(kind.Unit), T(kind.Caption),
                        Variant(asset.Department), Variant(FRandom.Pick(FUsers)), Variant(Date8(acquired)),
                        Money(asset.CostCents), Variant(kind.LifeMonths), Money(asset.CostCents / 20),
                        T(FRandom.Pick(kLocations)), Variant(FRandom.Pick(FSuppliers)), Variant("Y")})
        row.push_back(v);
      out->Add(row);
      FAssets.push_back(asset);
    }
    out->Finish();
    FSummary.Assets = count;
  }

  void Vouchers() {
    // The voucher headers in ASTTC. The value list below must follow these column names one for
    // one.
    auto header = FDb.BulkInsert(
        "ASTTC", Columns({"TC001", "TC002", "TC003", "TC004", "TC005", "TC006", "TC007", "TC008", "TC009", "TC010",
                          "TC011", "TC012", "TC013", "TC014", "TC015", "TC016", "TC017", "TC019", "TC020", "TC021",
                          "TC023", "TC024", "TC027", "TC028", "TC031", "TC032", "TC033", "TC037", "TC046", "TC047",
                          "TC048", "TC049", "TC050", "TC051", "TC052", "TC053", "TC054", "TCK02", "TCK10", "TCK11",
                          "UDF01", "UDF02", "UDF51", "FLAG"}));
    // The detail lines in ASTTD, one row for each line of a voucher.
    auto detail = FDb.BulkInsert(
        "ASTTD", Columns({"TD001", "TD002", "TD003", "TD004", "TD005", "TD006", "TD007", "TDK01", "TDK02", "TDK03",
                          "TDK04", "TDK05", "TDK06", "TDK07", "TDK08", "TDK09", "TDK10", "FLAG"}));
    const auto& types = VoucherTypes();
    int totalWeight = 0;
    // Adds the type weights (100) so that one Range draw chooses a type.
    for (const TVoucherType& t : types) totalWeight += t.Weight;
    // The type is still drawn for every voucher, so that the rest of the
    // stream stays as it is without a fixed type.
    const std::size_t onlyType = FOptions.VoucherType.empty() ? types.size() : TypeIndex(FOptions.VoucherType);
    // The vouchers spread over two years; numbers run per type and month.
    const TDateTime first = EncodeDate(2023, 1, 3);
    const int days = 727;
    // With a detail-line target, the planned voucher count assumes about 10.7 lines a voucher:
    // 10700 lines plan 1000 vouchers. It only spreads the dates; the loop stops on the line count.
    const int planned = FOptions.DetailRows > 0 ? std::max(1, FOptions.DetailRows * 10 / 107) : FOptions.Vouchers;
    // A counter for each type and month: months 0 to 23 are 2023 and 2024, and index 24 takes
    // every later month.
    std::vector<std::vector<int>> sequence(types.size(), std::vector<int>(25, 0));
    std::vector<Variant> row, line;
    std::vector<AnsiString> detailText;
    // Detail texts and remarks are converted once, outside the loop.
    for (const char* text : kDetailTexts) detailText.push_back(FText(text));
    std::vector<Variant> remarks;
    for (const char* text : kRemarks) remarks.push_back(T(text));
    const Variant udfProject = T("技改项目"), empty("");

    for (int v = 0;; ++v) {
      // Stops once the detail-line target is reached or, without one, after the requested number
      // of vouchers. When both are zero, no voucher is written.
      if (FOptions.DetailRows > 0 ? FSummary.DetailRows >= FOptions.DetailRows : v >= FOptions.Vouchers) break;
      int64_t roll = FRandom.Range(1, totalWeight);
      std::size_t ti = 0;
      // The same running-total walk as in Assets: a roll of 1..30 gives A1, 31..55 gives A2, and
      // so on.
      for (int acc = types[0].Weight; roll > acc; acc += types[++ti].Weight) {
      }
      // A fixed type replaces the drawn one only after the draw, so every later draw stays the
      // same.
      if (onlyType < types.size()) ti = onlyType;
      const TVoucherType& type = types[ti];
      // Offset = min(v, planned-1) × 727 / planned. With 1000 planned, voucher 500 lands on day
      // 363, and vouchers past the plan stay on the last day.
      const int dayOffset = static_cast<int>(static_cast<int64_t>(std::min(v, planned - 1)) * days / std::max(1, planned));
      TDateTime docDate = first + static_cast<double>(dayOffset);
      int year, month, day;
      DecodeDate(docDate, year, month, day);
      int monthIndex = (year - 2023) * 12 + month - 1;
      if (monthIndex > 24) monthIndex = 24;
      // Counts up for this type and month, starting at 1.
      int seq = ++sequence[ti][static_cast<std::size_t>(monthIndex)];
      // The number is year, month and a five-digit sequence, so the third A1 of March 2023 is
      // "20230300003". Numbers are unique within each type.
      AnsiString number = Digits(year, 4) + Digits(month, 2) + Digits(seq, 5);
      AnsiString docDate8 = Date8(docDate);
      // The transaction date lies 0 to 3 days before the document date.
      AnsiString transDate8 = Date8(docDate - static_cast<double>(FRandom.Range(0, 3)));
      const TAsset& asset = FRandom.Pick(FAssets);
      AnsiString creator = FRandom.Pick(FUsers);

      // Currency, rate (four decimals) and tax.
      int64_t currencyRoll = FRandom.Range(1, 100);
      // About 85 percent RMB, 10 percent USD and 5 percent EUR.
      AnsiString currency = currencyRoll <= 85 ? "RMB" : currencyRoll <= 95 ? "USD" : "EUR";
      // The rate is in ten-thousandths: RMB is 10000 (1.0000), USD is 7.0500 to 7.2900 and EUR is
      // 7.6000 to 7.9900.
      int64_t rate = currency == "RMB" ? 10000 : currency == "USD" ? FRandom.Range(70500, 72900) : FRandom.Range(76000, 79900);
      static const int64_t kTaxRates[] = {1300, 900, 600};
      // 1300, 900 and 600 are 13, 9 and 6 percent in ten-thousandths.
      int64_t taxRate = kTaxRates[FRandom.Range(0, 2)];

      // 1 to 30 lines, mostly few.
      int lines = 1 + static_cast<int>(std::floor(29.0 * std::pow(FRandom.Unit(), 2.0) + 0.5));
      // Clips the last voucher so that the total meets DetailRows exactly.
      if (FOptions.DetailRows > 0) lines = std::min(lines, FOptions.DetailRows - FSummary.DetailRows);
      int64_t sumPre = 0, sumTax = 0, sumImp = 0, sumPreLocal = 0, sumTaxLocal = 0, sumImpLocal = 0;
      for (int l = 1; l <= lines; ++l) {
        // 500 to 200000 yuan turned into cents, plus random cents.
        int64_t pre = FRandom.Range(500, 200000) * 100;
        pre += FRandom.Range(0, 99);
        // Rounds half up: 12345 cents at 1300 gives (16048500 + 5000) / 10000 = 1605 cents, where
        // the exact value is 1604.85.
        int64_t tax = (pre * taxRate + 5000) / 10000;
        int64_t imp = type.Improvement ? pre : 0;
        // Local amounts use the same rounding: 100000 cents at USD rate 71500 gives 715000 cents.
        int64_t preLocal = (pre * rate + 5000) / 10000, taxLocal = (tax * rate + 5000) / 10000,
                impLocal = (imp * rate + 5000) / 10000;
        // The totals add amounts already rounded per line, so each header total equals the sum of
        // its lines.
        sumPre += pre, sumTax += tax, sumImp += imp;
        sumPreLocal += preLocal, sumTaxLocal += taxLocal, sumImpLocal += impLocal;
        TDateTime sourceDate = docDate - static_cast<double>(FRandom.Range(0, 20));
        // Detail lines carry the voucher's creator and document date as their standard values.
        Standard(line, creator, docDate8);
        line.push_back(Variant(type.Code));
        line.push_back(Variant(number));
        // The line number "0001", "0002", … goes into TD003 and again into TDK01.
        line.push_back(Variant(Digits(l, 4)));
        line.push_back(Variant(asset.Code));
        line.push_back(Variant(detailText[static_cast<std::size_t>(FRandom.Range(0, static_cast<int64_t>(detailText.size()) - 1))]));
        line.push_back(Variant(static_cast<int>(FRandom.Range(1, 5))));
        line.push_back(Variant(asset.Department));
        line.push_back(Variant(Digits(l, 4)));
        line.push_back(Variant(type.Supplier ? "3301" : "3601"));
        // A source number made of the source date's year and month and five random digits.
        line.push_back(Variant(Date8(sourceDate).substr(0, 6) + Digits(FRandom.Range(1, 99999), 5)));
        line.push_back(Variant(Date8(sourceDate)));
        line.push_back(Money(imp));
        line.push_back(Money(pre));
        line.push_back(Money(tax));
        line.push_back(Money(impLocal));
        line.push_back(Money(preLocal));
        line.push_back(Money(taxLocal));
        line.push_back(Variant(1));
        detail->Add(line);
      }
      FSummary.DetailRows += lines;

      // About 80 percent audited ("Y"), 15 percent not ("N") and 5 percent "V".
      int64_t audit = FRandom.Range(1, 100);
      AnsiString audited = audit <= 80 ? "Y" : audit <= 95 ? "N" : "V";
      // An acquisition brings the asset in at the voucher's amount with no
      // depreciation yet; the other transactions act on an asset in use.
      const bool acquisition = type.Code[1] == '1';
      // Months already used, 0 up to the whole life; acquisitions start at 0.
      int64_t used = acquisition ? 0 : std::min<int64_t>(asset.LifeMonths, FRandom.Range(0, asset.LifeMonths));
      int64_t cost = acquisition ? sumPreLocal : asset.CostCents;
      // Integer arithmetic truncating at each step: a cost of 1000000 cents with 18 of 36 months
      // used gives 950000 × 18 / 36 = 475000.
      int64_t depreciation = cost * 95 / 100 * used / std::max(1, asset.LifeMonths);
      // Only type A4 gets an impairment, between a tenth and a fortieth of the cost.
      int64_t impairment = type.Code[1] == '4' ? cost / FRandom.Range(10, 40) : 0;
      // Only audited vouchers can be posted, 70 percent of them; posted vouchers get the posting
      // code and number below.
      bool posted = audited == "Y" && FRandom.Chance(70);
      Standard(row, creator, docDate8);
      // Drawn left to right like every braced list. A Chance that fails skips the Range behind it,
      // so later values depend on earlier outcomes. The values follow the header column list.
      for (Variant value :
           {Variant(type.Code), Variant(number), Variant(transDate8), Variant(asset.Code), Variant(asset.Department),
            Money(cost), Money(sumPreLocal), Money(depreciation), Variant(static_cast<int>(asset.LifeMonths - used)),
            Money(cost / 20), Variant(Currency::FromScaled(FRandom.Range(1, 3) * 10000)), T("台"),
            remarks[static_cast<std::size_t>(FRandom.Range(0, static_cast<int64_t>(remarks.size()) - 1))],
            Variant(FRandom.Pick(FUsers)), Variant(audited), Variant(FRandom.Chance(30) ? static_cast<int>(FRandom.Range(1, 3)) : 0),
            Variant(audited == "Y" ? docDate8 : AnsiString()), Variant(currency), Rate(rate),
            T(FRandom.Pick(kLocations)), Variant(posted ? "9100" : ""),
            Variant(posted ? number : AnsiString()), Variant(docDate8),
            Variant(audited == "Y" ? FRandom.Pick(FUsers) : AnsiString()), Variant(posted ? "Y" : "N"),
            Variant(type.Code[1] == '1' ? (audited == "Y" ? "3" : "1") : "N"), Variant(0),
            Money(0), Variant(type.Supplier ? FRandom.Pick(FSuppliers) : AnsiString()),
            Variant(FRandom.Chance(80) ? "2" : "1"), Rate(taxRate), Money(sumPre), Money(sumTax), Money(sumPre + sumTax),
            Money(sumTaxLocal), Money(sumImpLocal), Money(sumImp), Money(type.Improvement ? sumImpLocal : 0),
            Money(type.Improvement ? cost + sumImpLocal : 0), Money(impairment),
            type.Improvement && FRandom.Chance(40) ? udfProject : empty, Variant(""),
            Money(FRandom.Chance(10) ? FRandom.Range(1, 500) * 100 : 0), Variant(1)})
        row.push_back(value);
      header->Add(row);
      ++FSummary.Vouchers;
      // Acquisitions are kept for SignOffHistory; they count as approved when audited.
      if (acquisition) FSignedVouchers.push_back({type.Code, number, docDate, creator, audited == "Y"});
    }
    header->Finish();
    // Both inserters are finished only after all vouchers, since headers and lines are written
    // together in the loop.
    detail->Finish();
  }

  // The acquisition vouchers run through the sign-off workflow (ADMMQ): the
  // audited ones are approved at every step; the others wait at a step or
  // were rejected there. Drawn from a random stream of their own so that the
  // vouchers stay the same whether or not this runs.
  void SignOffHistory() {
    struct TStep {
      const char* Role;
      const char* Title;
      const char* Position;
      std::size_t Signer;  // index into the users
    };
    // Signers are FUsers indices: U001, U003 and the administrator at index 0.
    const TStep steps[] = {{"部门审核", "部门经理", "D300-M", 1},
                           {"财务审核", "财务经理", "D200-M", 3},
                           {"总经理核准", "总经理", "D100-G", 0}};
    const std::vector<const char*> approvals = {"同意", "同意，请续办", "核准", "拟同意，按合同付款", "同意购置"};
    const std::vector<const char*> rejections = {"金额超出预算，请重新报价", "请补附合同及发票", "非本年度采购计划项目"};
    // A stream of its own, seeded from the main seed, so these draws never shift FRandom.
    TDemoRandom random(FOptions.Seed ^ 0x5A5A5A5AULL);
    auto out = FDb.BulkInsert("SGSMH", Columns({"MH001", "MH002", "MH003", "MH004", "MH005", "MH006", "MH007",
                                                "MH008", "MH009", "MH010", "MH011", "MH012", "MH013", "MH014",
                                                "MH015", "MH016", "MH017", "MH018"}));
    std::vector<Variant> row;
    for (const TSignedVoucher& voucher : FSignedVouchers) {
      // Approved throughout, or stopped at step `stop`: pending, or rejected.
      int stop = voucher.Approved ? 3 : static_cast<int>(random.Range(0, 2));
      // The Chance draw happens only for vouchers not approved, since && skips it otherwise.
      bool rejected = !voucher.Approved && random.Chance(25);
      TDateTime when = voucher.Date;
      for (int i = 0; i <= std::min(stop, 2); ++i) {
        const TStep& step = steps[i];
        const std::size_t signer = std::min(step.Signer, FUsers.size() - 1);
        // Steps before the stop are signed; the stop step is signed only when rejected.
        const bool signedNow = i < stop || rejected;
        TDateTime received = when;
        // The next step is received 0 to 2 days after this one.
        when = when + static_cast<double>(random.Range(0, 2));
        // The state text is pending when unsigned, rejected at the stop step, and approved
        // otherwise.
        AnsiString state = !signedNow ? "待签核" : (i == stop ? "驳回" : "核准");
        const char* opinion = !signedNow ? "" : (i == stop ? random.Pick(rejections) : random.Pick(approvals));
        Standard(row, voucher.Creator, Date8(voucher.Date));
        for (Variant v : {Variant(voucher.Type), Variant(voucher.Number), Variant(""), Variant(""),
                          Variant(std::to_string(i + 1)), Variant("1"), Variant(Digits(i + 1, 4)), T(step.Role),
                          Variant(Date8(received)), Variant(signedNow ? Date8(when) : AnsiString()), T(state),
                          Variant(FUsers[signer]), T(FUserNames[signer]),
                          Variant(signedNow ? FUsers[signer] : AnsiString()),
                          signedNow ? T(FUserNames[signer]) : Variant(""), Variant(step.Position), T(step.Title),
                          T(opinion)})
          row.push_back(v);
        out->Add(row);
        // Stops after a pending row or the stop step. Stop 1 without rejection writes step 1
        // approved and step 2 pending; an approved voucher writes all three rows.
        if (!signedNow || i == stop) break;
      }
    }
    out->Finish();
  }

  // One acquisition voucher remembered by Vouchers for the sign-off history.
  struct TSignedVoucher {
    AnsiString Type, Number;
    TDateTime Date;
    AnsiString Creator;
    bool Approved;
  };

  TSqlBackend& FDb;
  TDemoOptions FOptions;
  TDemoRandom FRandom;
  TText FText;
  TDemoSummary FSummary;
  // User codes in the order Users() wrote them, administrator first; FUserNames holds the names in
  // the same order.
  std::vector<AnsiString> FUsers, FSuppliers;
  std::vector<std::string> FUserNames;  // UTF-8, by the users' order
  std::vector<TSignedVoucher> FSignedVouchers;
  std::vector<TAsset> FAssets;
};

// Deletes the file first, so the result holds only the given keys: Lines first, then More, written
// by UpdateFile.
void WriteIni(const AnsiString& File, std::initializer_list<std::array<const char*, 3>> Lines,
              const std::vector<std::array<AnsiString, 3>>& More = {}) {
  DeleteFile(File);
  TMemIniFile ini(File);
  for (const auto& l : Lines) ini.WriteString(l[0], l[1], l[2]);
  for (const auto& l : More) ini.WriteString(l[0], l[1], l[2]);
  ini.UpdateFile();
}

}  // namespace

// True only for codes in VoucherTypes, A1 to A6; B1 gives false.
bool IsDemoVoucherType(const AnsiString& Code) {
  for (const TVoucherType& t : VoucherTypes())
    if (Code == t.Code) return true;
  return false;
}

// Negative counts are refused before anything is written. Zero for both writes the base tables, 60
// assets and no vouchers.
TDemoSummary FillDemoCompany(TSqlBackend& Backend, const TDemoOptions& Options) {
  if (Options.Vouchers < 0 || Options.DetailRows < 0)
    throw EAppServerError("The number of vouchers and detail lines cannot be negative");
  if (!Options.VoucherType.empty()) TypeIndex(Options.VoucherType);  // refused before anything is written
  return TDemoGenerator(Backend, Options).Run();
}

TDemoInstallation CreateDemoInstallation(const AnsiString& Folder, const TDemoOptions& Options,
                                         const AnsiString& PostgresConnection) {
  TDemoInstallation result;
  // An absolute path with a trailing delimiter, so the file names below can be appended directly.
  result.Folder = IncludeTrailingPathDelimiter(ExpandFileName(Folder));
  // Creates the folder and its C_DATA subfolder in one call.
  if (!ForceDirectories(result.Folder + "C_DATA"))
    throw EAppServerError("Cannot create the installation folder " + result.Folder);
  result.DataFolder = result.Folder + "DATA";

  // Client settings: code pages, the local server address and the demo port.
  WriteIni(result.Folder + "TandrilC.ini",
           {{"CodePage", "UICodePage", "936"},
            {"CodePage", "DBCodePage", "936"},
            {"Server Information", "ComputerName", "127.0.0.1"},
            {"Server Information", "ServerPort", std::to_string(kDemoServerPort).c_str()},
            {"Server Information", "SupportCallBack", "0"},
            {"Client Components", "LangType", "CHS"},
            {"Client Components", "RTBuilderDataPath", ""},
            {"Client Components", "SQLBuilderEnabled", "1"},
            {"ProductVersion", "Version", "9.0.0.0"}});
  std::vector<std::array<AnsiString, 3>> database;
  // With no connection string the server uses a file database named DATA; otherwise it uses the
  // given PostgreSQL connection.
  if (PostgresConnection.empty()) {
    database = {{"DBE Setting", "MainDBType", "SQLITE"}, {"DBE Setting", "MainDBName", "DATA"}};
  } else {
    database = {{"DBE Setting", "MainDBType", "POSTGRESQL"}, {"DBE Setting", "MainConnection", PostgresConnection}};
  }
  database.push_back({"Server Information", "ServerPort", AnsiString(std::to_string(kDemoServerPort))});
  WriteIni(result.Folder + "TandrilS.ini",
           {{"CodePage", "UICodePage", "936"}, {"CodePage", "DBCodePage", "936"}, {"ProductVersion", "Version", "9.0.0.0"}},
           database);
  result.RegistryFile = result.Folder + "registry.ini";
  // The registry keys are kept in an ini file, with the client and server paths both pointing at
  // the folder.
  WriteIni(result.RegistryFile, {}, {{"HKEY_LOCAL_MACHINE\\Software\\KWE\\Tandril", "ClientPath", result.Folder},
                                     {"HKEY_LOCAL_MACHINE\\Software\\KWE\\Tandril", "ServerPath", result.Folder},
                                     {"HKEY_LOCAL_MACHINE\\Software\\KWE\\Tandril", "ProfileType", "0"}});

  // Reads back the server ini just written, so the database created below follows those settings.
  TDatabaseConfig config = ReadServerDatabaseConfig(result.Folder);
  std::unique_ptr<TSqlBackend> backend = CreateCompanyDatabase(config, Options.CompanyDatabase, true);
  result.Summary = FillDemoCompany(*backend, Options);
  return result;
}
