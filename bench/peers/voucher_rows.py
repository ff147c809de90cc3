"""The vouchers of a demo company database, read the way the report reads them.

The statement is the report's own (the same select list, joins and order),
written for SQLite; the rows of one voucher are gathered into one record with
its header fields, detail lines and totals formatted as the voucher page
prints them, its notes and its sign-off lines. Records are yielded as they are
read, so a generator holds one voucher at a time, as a careful user of these
tools would write it.
"""

import sqlite3

STATEMENT = (
    "SELECT TC001,TC002,TC003,TC004,TC007,TC009,TC010,TC013,TC015,MQ002 AS CMSMQ002,ASTMB.MB002 AS MB002,"
    "ASTMB.MB003 AS MB003,TC023,TC024,TC011,TC012,TC027,TC032,TC016,TC028,TC031,A.MF002 AS MF002C1,"
    "B.MF002 AS MF002C2,ASTTC.CREATOR AS CREATOR,ASTTC.UDF01 AS UDF01D,ASTTC.UDF02 AS UDF02D,"
    "ASTTC.UDF03 AS UDF03D,ASTTC.UDF04 AS UDF04D,ASTTC.UDF05 AS UDF05D,ASTTC.UDF06 AS UDF06D,"
    "ASTTC.UDF51 AS UDF51D,ASTTC.UDF52 AS UDF52D,ASTTC.UDF53 AS UDF53D,ASTTC.UDF54 AS UDF54D,"
    "ASTTC.UDF55 AS UDF55D,ASTTC.UDF56 AS UDF56D,TC046,PURMA.MA002 AS PURMA002,TC019,TC020,TC047,TC048,"
    "TC049,TC050,TC054,TC052,TC053,TC006,TCK10,TC008,TCK11,TC037,TCK02,TDK01,TDK02,TDK03,TDK04,TDK05,TDK06,"
    "TDK07,TDK08,TDK09,TDK10,CASE WHEN TCK10=0 THEN IFNULL(TC006-TC008-TCK11,0) "
    "ELSE IFNULL(TCK10-TC008-TCK11,0) END AS TC004C "
    "FROM ASTTC LEFT JOIN CMSMQ ON TC001=MQ001 LEFT JOIN ASTTD ON TD001=TC001 AND TD002=TC002 "
    "LEFT JOIN ASTMB ON TC004=MB001 LEFT JOIN ADMMF AS A ON TC028=A.MF001 "
    "LEFT JOIN ADMMF AS B ON ASTTC.CREATOR=B.MF001 LEFT JOIN PURMA ON TC046=MA001 "
    "WHERE TC001=? ORDER BY TC001,TC002,TD003")

# The sign-off history of one voucher, step by step.
SIGN_OFF_STATEMENT = (
    "SELECT MH017,MH015,MH010 FROM SGSMH WHERE MH001=? AND MH002=? ORDER BY MH005,MH007")

# The sign-off code of the electronic sign-off: its lines come from the history.
ELECTRONIC_SIGN_OFF = "SGNARA"

# What the voucher page prints, in the order it prints them.
HEADER_FIELDS = [
    ("TC001", "单别"), ("CMSMQ002", "单据名称"), ("TC002", "单号"), ("TC027", "单据日期"), ("TC015", "审核码"),
    ("TC023", "传票单别"), ("TC024", "传票单号"), ("TC004", "资产编号"), ("MB002", "品名"), ("MB003", "规格"),
    ("TC013", "备注"), ("TC009", "剩余月数"), ("TC037", "工作量"), ("TC010", "预留残值"), ("TC006", "取得成本"),
    ("TCK10", "改良后成本"), ("TC008", "累计折旧"), ("TCK11", "累计减值"), ("TC004C", "净值"),
]
LINE_FIELDS = [
    ("TDK01", "序号"), ("TDK0203", "来源单号"), ("TDK04", "日期"), ("TDK06", "原币未税"), ("TDK09", "本币未税"),
    ("TDK07", "原币税额"), ("TDK10", "本币税额"), ("TDK05", "原币改良"), ("TDK08", "本币改良"),
]
TOTAL_FIELDS = ["TC049", "TC007", "TC050", "TC052", "TC054", "TC053", "TCK02"]
MONEY = {"TC010", "TC006", "TCK10", "TC008", "TCK11", "TC004C", "TDK05", "TDK06", "TDK07", "TDK08", "TDK09",
         "TDK10"} | set(TOTAL_FIELDS)
DATES = {"TC027", "TDK04"}


def money(value):
    return "{:,.2f}".format(value or 0)


def date8(value):
    text = value or ""
    return "{}/{}/{}".format(text[:4], text[4:6], text[6:8]) if len(text) == 8 else text


def field(row, name):
    if name == "TDK0203":
        return "{}-{}".format(row["TDK02"] or "", row["TDK03"] or "")
    value = row[name]
    if name in MONEY:
        return money(value)
    if name in DATES:
        return date8(value)
    return "" if value is None else str(value)


def open_database(path):
    db = sqlite3.connect("file:{}?mode=ro".format(path), uri=True)
    db.row_factory = sqlite3.Row
    return db


class Company:
    """What every page of the run shares: the company's name, the type's
    printed name, notes and sign-off code."""

    def __init__(self, db, voucher_type):
        self.name = db.execute("SELECT ML002 FROM CMSML ORDER BY ML001 LIMIT 1").fetchone()[0]
        kind = db.execute("SELECT MQ004,MQ006,MQ014 FROM CMSMQ WHERE MQ001=?", (voucher_type,)).fetchone()
        self.note_code, self.sign_off_code, self.title = kind[0] or "", kind[1] or "", kind[2] or ""
        self.notes = self.text_lines(db, "1", self.note_code)
        self.sign_off_lines = self.text_lines(db, "2", self.sign_off_code)

    @staticmethod
    def text_lines(db, kind, code):
        row = db.execute("SELECT MS004,MS005,MS006 FROM CMSMS WHERE MS001=? AND MS002=?", (kind, code)).fetchone()
        return [line for line in (row or []) if line]


def sign_off_lines(db, company, voucher_type, number):
    """The sign-off lines of one voucher: the fixed texts of its type, or for
    the electronic sign-off the signed steps, the last one leftmost."""
    if company.sign_off_code != ELECTRONIC_SIGN_OFF:
        return ["    ".join(company.sign_off_lines)]
    steps = [step for step in db.execute(SIGN_OFF_STATEMENT, (voucher_type, number)) if all(step)]
    steps.reverse()
    return ["职  称: " + "  ".join(s[0] for s in steps),
            "签核人姓名: " + "  ".join(s[1] for s in steps),
            "签核 时间: " + " ".join(date8(s[2]) for s in steps)]


def vouchers(db, company, voucher_type):
    """Yields one dict per voucher: header (label, text) pairs, lines (lists
    of texts), totals, notes and sign-off lines."""
    current, record = None, None
    for row in db.execute(STATEMENT, (voucher_type,)):
        key = (row["TC001"], row["TC002"])
        if key != current:
            if record:
                yield record
            current = key
            record = {
                "number": row["TC002"],
                "header": [(label, field(row, name)) for name, label in HEADER_FIELDS],
                "lines": [],
                "totals": [field(row, name) for name in TOTAL_FIELDS],
                "notes": company.notes,
                "sign_off": sign_off_lines(db, company, row["TC001"], row["TC002"]),
            }
        if row["TDK01"] is not None:
            record["lines"].append([field(row, name) for name, _ in LINE_FIELDS])
    if record:
        yield record
