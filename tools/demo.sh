#!/usr/bin/env bash
# The main job: a fresh demo installation, then the report run through kwhost
# as a person would use its option window, with a few sets of conditions;
# each run's pages are written as PDF files and PNG pictures. One line per
# run says what came out. The tests are `make test`.
#
# Usage: tools/demo.sh [BUILD_DIR]
set -euo pipefail
build=$(realpath "${1:-build}")
kwhost="$build/host/kwhost"
demo="$build/demo"
out="$build/demo-output"

rm -rf "$demo" "$out"
"$build/appserver/kwdemo" "$demo" --vouchers 200 > /dev/null
mkdir -p "$out"
database="$demo/DATA/DEMO.db"

# name | conditions (control=value; every audit and print status, so
# earlier prints hide no vouchers) | the same vouchers in the database
runs=(
  "type A1|edtTC001=A1|TC001='A1'"
  "type A2, first half of 2024|edtTC001=A2;splTC003=20240101..20240630|TC001='A2' AND TC003 BETWEEN '20240101' AND '20240630'"
  "type A5, assets JQ000001 to JQ000030|edtTC001=A5;splTC004=JQ000001..JQ000030|TC001='A5' AND TC004 BETWEEN 'JQ000001' AND 'JQ000030'"
)

# The vouchers the database holds for a run, counted there.
vouchers() { sqlite3 "$database" "SELECT COUNT(*) FROM ASTTC WHERE $1;" 2> /dev/null || echo "?"; }

failed=0
summary=()
for run in "${runs[@]}"; do
  IFS='|' read -r name settings where <<< "$run"
  IFS=';' read -r -a conditions <<< "$settings"
  sets=()
  for c in "${conditions[@]}" cboTC015=全部 cboTC016=全部; do sets+=(--set "$c"); done
  folder="$out/${name//[^A-Za-z0-9]/_}"
  start=$(date +%s%N)
  files=0 pages=0
  for kind in pdf png; do
    if ! answer=$("$kwhost" --install "$demo" --verbose run "${sets[@]}" --export "$kind" --out "$folder/$kind" 2> "$folder.$kind.err"); then
      echo "$name: $(grep '^kwhost:' "$folder.$kind.err" | tail -1 | sed 's/^kwhost: //')" >&2
      failed=1
      continue 2
    fi
    pages=$(sed -n 's/^done: \([0-9]*\) page.*/\1/p' <<< "$answer")
    files=$((files + $(find "$folder/$kind" -type f | wc -l)))
  done
  rm -f "$folder".*.err
  tenths=$((($(date +%s%N) - start) / 100000000))
  summary+=("$(printf '%-40s %4s vouchers %5s pages %5s files %4d.%d seconds' "$name:" "$(vouchers "$where")" \
    "$pages" "$files" $((tenths / 10)) $((tenths % 10)))")
  echo "${summary[-1]}"
done
# The bulk run: every voucher of the installation's type A1 in one searchable
# PDF document, without the window on view.
bulk="$out/every_A1_voucher.pdf"
if answer=$("$kwhost" --install "$demo" export --pdf "$bulk" --set edtTC001=A1 --set cboTC015=全部 \
    --set cboTC016=全部 2> "$out/bulk.err"); then
  rm -f "$out/bulk.err"
  echo "bulk export, type A1: $(sed -n 's/^done: //p' <<< "$answer")"
else
  echo "bulk export, type A1: $(grep '^kwhost:' "$out/bulk.err" | tail -1 | sed 's/^kwhost: //')" >&2
  failed=1
fi
echo "The pages are in $out (pdf/ and png/ per run)."
exit $failed
