#!/usr/bin/python3
"""Side by side: the report's bulk PDF against the converters ERP users use.

For each size, a demo company with that many vouchers of one voucher type is
made with kwdemo; then each tool turns the same vouchers (one per page, the
same fields, a CJK font) into one PDF, timed from the statement to the
finished file:

  ours         kwhost export --pdf (or, where kwhost has no export command
               yet, kwhost run --print through the "PDF" printer)
  wkhtmltopdf  voucher_html.py (the statement, an HTML document) + wkhtmltopdf
  weasyprint   voucher_html.py + WeasyPrint
  reportlab    voucher_reportlab.py (the statement, ReportLab's canvas)

Each run is watched: one that passes the time or memory limit is killed with
its children and reported so. Seconds are wall-clock; peak memory is the
"Maximum resident set size" of /usr/bin/time -v (the largest process of the
run); pages, bytes and fonts are read from the PDF with pdfinfo and pdffonts,
and whether its text can be searched with pdftotext (the first voucher's
number on the first page). Prints a table and the ratios and writes both as
Markdown. Run through run.sh, which installs what is missing.
"""

import argparse
import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"  # the Debian interpreter that has ReportLab and WeasyPrint
PEERS = ["wkhtmltopdf", "weasyprint", "reportlab"]
PAGE_SIZE = os.sysconf("SC_PAGE_SIZE")


class Measure:
    def __init__(self, tool, vouchers):
        self.tool, self.vouchers = tool, vouchers
        self.status = "ok"
        self.seconds = None
        self.peak_kb = None
        self.cpu_percent = None
        self.pages = None
        self.bytes = None
        self.fonts = ""
        self.searchable = ""
        self.note = ""

    @property
    def finished(self):
        return self.status == "ok"


def group_rss_kb(group):
    """The resident memory of every process of a process group, in kB."""
    total = 0
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/{}/stat".format(pid)) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # After the command: state, ppid, pgrp, ... rss is the 22nd.
        if int(fields[2]) == group:
            total += int(fields[21]) * PAGE_SIZE // 1024
    return total


def run_watched(measure, command, env, time_limit, memory_limit_kb, log):
    """Runs command under /usr/bin/time -v in a process group of its own;
    a watcher kills the group when it passes a limit, while the wall time is
    taken the moment the command ends."""
    time_file = log + ".time"
    peak = [0]

    def watch(process, started):
        while process.poll() is None:
            elapsed = time.monotonic() - started
            rss = group_rss_kb(process.pid)
            peak[0] = max(peak[0], rss)
            if elapsed > time_limit or rss > memory_limit_kb:
                measure.status = "time limit" if elapsed > time_limit else "memory limit"
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                return
            time.sleep(0.2)

    with open(log, "w") as out:
        started = time.monotonic()
        process = subprocess.Popen(["/usr/bin/time", "-v", "-o", time_file] + command, env=env, stdout=out,
                                   stderr=subprocess.STDOUT, start_new_session=True)
        watcher = threading.Thread(target=watch, args=(process, started))
        watcher.start()
        process.wait()
        measure.seconds = time.monotonic() - started
        watcher.join()
    if not measure.finished:
        measure.peak_kb = peak[0]
        return
    try:
        with open(time_file) as f:
            report = f.read()
        measure.peak_kb = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", report).group(1))
        cpu = re.search(r"Percent of CPU this job got: (\d+)%", report)
        measure.cpu_percent = int(cpu.group(1)) if cpu else None
        status = re.search(r"Exit status: (\d+)", report)
        if status and status.group(1) != "0":
            measure.note = "exit status {}".format(status.group(1))
    except (OSError, AttributeError):
        measure.peak_kb = peak[0]
    if process.returncode != 0 and not measure.note:
        measure.note = "exit status {}".format(process.returncode)


def read_pdf(measure, pdf, first_number):
    if not pdf or not os.path.exists(pdf):
        measure.status = "no PDF"
        return
    measure.bytes = os.path.getsize(pdf)
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True)
    pages = re.search(r"^Pages:\s+(\d+)", info.stdout, re.M)
    if not pages:
        measure.status = "unreadable PDF"
        return
    measure.pages = int(pages.group(1))
    fonts = subprocess.run(["pdffonts", pdf], capture_output=True, text=True).stdout.splitlines()[2:]
    not_embedded = []
    for line in fonts:
        # name, type (may hold blanks), encoding, emb, sub, uni, object, generation
        parts = line.split()
        if len(parts) >= 7 and parts[-5] == "no":
            not_embedded.append(parts[0])
    if not fonts:
        measure.fonts = "none"
    elif not_embedded:
        measure.fonts = "not embedded: " + ", ".join(sorted(set(not_embedded)))
    else:
        measure.fonts = "embedded"
    text = subprocess.run(["pdftotext", "-f", "1", "-l", "1", pdf, "-"], capture_output=True, text=True).stdout
    measure.searchable = "yes" if first_number in text else "no"


def kwhost_has_export(kwhost):
    help_text = subprocess.run([kwhost, "--help"], capture_output=True, text=True).stdout
    return re.search(r"^\s+export\s", help_text, re.M) is not None


def condition_sets(voucher_type):
    # Every audit and print status: a voucher type's vouchers, all of them.
    sets = []
    for condition in ("edtTC001=" + voucher_type, "cboTC015=全部", "cboTC016=全部"):
        sets += ["--set", condition]
    return sets


def measure_ours(args, installation, size_folder, vouchers, first_number, env):
    measure = Measure("ours", vouchers)
    kwhost = args.kwhost
    # A copy: a printed run counts its prints in the database.
    copy = os.path.join(size_folder, "ours-installation")
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(installation, copy)
    out = os.path.join(size_folder, "ours")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    if kwhost_has_export(kwhost):
        pdf = os.path.join(out, "vouchers.pdf")
        command = [kwhost, "--install", copy, "export", "--pdf", pdf] + condition_sets(args.voucher_type)
        measure.note = "kwhost export --pdf"
    else:
        pdf = None
        command = [kwhost, "--install", copy, "run"] + condition_sets(args.voucher_type) + ["--print"]
        env = dict(env, KW_PRINT_FOLDER=out)
        measure.note = "kwhost run --print (no export command yet)"
    mode = measure.note
    run_watched(measure, command, env, args.time_limit, args.memory_limit_kb, os.path.join(size_folder, "ours.log"))
    if measure.finished:
        if pdf is None:
            pdfs = [os.path.join(out, f) for f in os.listdir(out) if f.endswith(".pdf")]
            pdf = pdfs[0] if len(pdfs) == 1 else None
        read_pdf(measure, pdf, first_number)
    if measure.note != mode:
        measure.note = mode + "; " + measure.note
    shutil.rmtree(copy, ignore_errors=True)
    return measure


def measure_peer(args, peer, database, size_folder, vouchers, first_number, env):
    measure = Measure(peer, vouchers)
    if peer == "weasyprint" and vouchers > args.weasyprint_max:
        measure.status = "not run"
        measure.note = "above --weasyprint-max {}".format(args.weasyprint_max)
        return measure
    pdf = os.path.join(size_folder, peer + ".pdf")
    html = os.path.join(size_folder, peer + ".html")
    for stale in (pdf, html):
        if os.path.exists(stale):
            os.remove(stale)
    if peer == "reportlab":
        command = [PYTHON, os.path.join(HERE, "voucher_reportlab.py"), database, args.voucher_type, pdf]
    else:
        converter = {
            "wkhtmltopdf": "wkhtmltopdf --quiet --page-size Letter --margin-top 12mm --margin-bottom 12mm "
                           "--margin-left 12mm --margin-right 12mm",
            "weasyprint": "weasyprint",
        }[peer]
        script = '"$0" "$1" "$2" "$3" "$4" && {} "$4" "$5"'.format(converter)
        command = ["sh", "-c", script, PYTHON, os.path.join(HERE, "voucher_html.py"), database, args.voucher_type,
                   html, pdf]
    run_watched(measure, command, env, args.time_limit, args.memory_limit_kb, os.path.join(size_folder, peer + ".log"))
    if measure.finished:
        read_pdf(measure, pdf, first_number)
    if os.path.exists(html):
        os.remove(html)  # an HTML document of 100,000 vouchers is large
    return measure


def make_demo(args, vouchers, size_folder):
    installation = os.path.join(size_folder, "demo")
    kwdemo = os.path.join(args.build, "appserver", "kwdemo")
    made = subprocess.run([kwdemo, "--force", "--vouchers", str(vouchers), "--voucher-type", args.voucher_type,
                           installation], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if made.returncode != 0:
        sys.exit("compare.py: {} could not make the demo: {}".format(kwdemo, made.stderr.strip()))
    database = os.path.join(installation, "DATA", "DEMO.db")
    with sqlite3.connect(database) as db:
        count, lines, first = db.execute("SELECT COUNT(*), (SELECT COUNT(*) FROM ASTTD), MIN(TC002) FROM ASTTC "
                                         "WHERE TC001=?", (args.voucher_type,)).fetchone()
    assert count == vouchers, "kwdemo made {} vouchers of type {}, not {}".format(count, args.voucher_type, vouchers)
    return installation, database, lines, first


def number(value, digits=0):
    if value is None:
        return "-"
    return "{:,.{}f}".format(value, digits)


def table(results):
    head = ["tool", "vouchers", "status", "seconds", "pages/s", "peak MB", "CPU %", "bytes/page", "pages",
            "fonts", "text", "note"]
    rows = []
    for m in results:
        done = m.finished and m.pages
        rows.append([m.tool, number(m.vouchers), m.status,
                     number(m.seconds, 2) if m.seconds is not None and m.status != "not run" else "-",
                     number(m.pages / m.seconds, 1) if done else "-",
                     number(m.peak_kb / 1024, 0) if m.peak_kb else "-",
                     str(m.cpu_percent) if m.cpu_percent is not None else "-",
                     number(m.bytes / m.pages, 0) if done else "-",
                     number(m.pages) if m.pages else "-", m.fonts or "-", m.searchable or "-", m.note])
    return head, rows


def ratios(results):
    lines = []
    sizes = sorted({m.vouchers for m in results})
    for size in sizes:
        ours = next((m for m in results if m.tool == "ours" and m.vouchers == size), None)
        if not ours:
            continue
        if not ours.finished:
            for m in results:
                if m.tool != "ours" and m.vouchers == size and m.finished:
                    lines.append("{:,} vouchers: ours stopped ({}) after {:.0f} s; {} took {:.1f} s".format(
                        size, ours.status, ours.seconds, m.tool, m.seconds))
            continue
        for m in results:
            if m.tool == "ours" or m.vouchers != size:
                continue
            if m.finished:
                speed = m.seconds / ours.seconds
                lines.append("{:,} vouchers: ours is {:.1f} times {} than {}, with {:.2f} times its peak memory".format(
                    size, speed if speed >= 1 else 1 / speed, "faster" if speed >= 1 else "slower", m.tool,
                    ours.peak_kb / m.peak_kb))
            elif m.status in ("time limit", "memory limit"):
                lines.append("{:,} vouchers: {} stopped at the {} after {:.0f} s; ours took {:.1f} s".format(
                    size, m.tool, m.status, m.seconds, ours.seconds))
    return lines


def markdown(head, rows):
    out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    out += ["| " + " | ".join(r) + " |" for r in rows]
    return "\n".join(out)


def plain(head, rows):
    widths = [max(len(c) for c in column) for column in zip(head, *rows)]
    return "\n".join("  ".join(c.ljust(w) for c, w in zip(r, widths)).rstrip() for r in [head] + rows)


def load_text():
    one, five, fifteen = os.getloadavg()
    return "{:.2f} {:.2f} {:.2f}".format(one, five, fifteen)


def parse(argv):
    parser = argparse.ArgumentParser(description="The report's bulk PDF against HTML and PDF converters.")
    parser.add_argument("--build", default="build", help="the build folder (kwhost, kwdemo)")
    parser.add_argument("--kwhost", help="the kwhost to measure (default: BUILD/host/kwhost)")
    parser.add_argument("--work", default="/tmp/kw-peers", help="where the demo databases and the PDFs go")
    parser.add_argument("--vouchers", default="1000,10000", help="sizes, comma-separated")
    parser.add_argument("--peers", default=",".join(PEERS), help="peers to measure besides ours, comma-separated")
    parser.add_argument("--voucher-type", default="A1")
    parser.add_argument("--time-limit", type=float, default=600, help="seconds a run may take")
    parser.add_argument("--memory-limit", type=float, default=8, help="GB a run may hold")
    parser.add_argument("--weasyprint-max", type=int, default=1000, help="the largest size WeasyPrint is run for")
    parser.add_argument("--out", help="the Markdown file (default: WORK/peers.md)")
    parser.add_argument("--keep", action="store_true", help="keep the demo databases and PDFs")
    args = parser.parse_args(argv)
    try:
        args.sizes = [int(s.replace("_", "")) for s in args.vouchers.split(",") if s]
    except ValueError:
        parser.error("--vouchers takes whole numbers separated by commas, not " + args.vouchers)
    args.peer_list = [p for p in args.peers.split(",") if p and p != "ours"]
    for p in args.peer_list:
        if p not in PEERS:
            parser.error("unknown peer {} (one of {})".format(p, ", ".join(PEERS)))
    args.memory_limit_kb = int(args.memory_limit * 1024 * 1024)
    args.build = os.path.abspath(args.build)
    args.kwhost = os.path.abspath(args.kwhost or os.path.join(args.build, "host", "kwhost"))
    args.out = args.out or os.path.join(args.work, "peers.md")
    return args


def main(argv):
    args = parse(argv)
    os.makedirs(args.work, exist_ok=True)
    env = dict(os.environ)
    started = time.strftime("%Y-%m-%d %H:%M:%S %Z")
    load_before = load_text()
    results = []
    for size in args.sizes:
        size_folder = os.path.join(args.work, str(size))
        os.makedirs(size_folder, exist_ok=True)
        installation, database, lines, first = make_demo(args, size, size_folder)
        print("{:,} vouchers of type {} ({:,} detail lines), load {}".format(size, args.voucher_type, lines,
                                                                            load_text()), flush=True)
        for tool in ["ours"] + args.peer_list:
            if tool == "ours":
                m = measure_ours(args, installation, size_folder, size, first, env)
            else:
                m = measure_peer(args, tool, database, size_folder, size, first, env)
            if m.finished and m.pages != size:
                m.note = (m.note + "; " if m.note else "") + "{} pages for {} vouchers".format(m.pages, size)
            results.append(m)
            print("  {:<12} {:<12} {} s, peak {} MB, {} pages, load {}".format(
                tool, m.status, number(m.seconds, 2), number((m.peak_kb or 0) / 1024), number(m.pages),
                load_text()), flush=True)
        if not args.keep:
            shutil.rmtree(size_folder, ignore_errors=True)
    head, rows = table(results)
    ratio_lines = ratios(results)
    # run.sh hands over the command line as it was typed (before it adds --build).
    command = os.environ.get("KW_PEERS_COMMAND") or " ".join(["bench/peers/compare.py"] + argv)
    print()
    print(plain(head, rows))
    print()
    print("\n".join(ratio_lines))
    with open(args.out, "w") as out:
        out.write("# The report's bulk PDF against the converters\n\n")
        out.write("Command: `{}`\n\n".format(command))
        out.write("Started {}, on {} cores; load average (1, 5, 15 min) {} before, {} after.\n\n".format(
            started, os.cpu_count(), load_before, load_text()))
        out.write("Seconds are wall-clock from the statement to the finished PDF; peak MB is the largest "
                  "resident set of the run's processes; text: the first voucher's number found by pdftotext.\n\n")
        out.write(markdown(head, rows) + "\n\n")
        out.write("\n".join("- " + line for line in ratio_lines) + "\n")
    print("\nwritten to " + args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
